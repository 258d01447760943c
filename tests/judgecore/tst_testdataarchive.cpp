/*
 * Checks the test-data archive code in both directions. TestDataWriter packs tests, extra files
 * and a checker description into zip bytes, TestDataArchive::readManifest reads that description
 * back from the bytes alone, and TestDataArchive::extract also unpacks the files into a directory.
 * rawZip writes zips with libarchive, keeping entry names exactly as given. It supplies the
 * archives the writer does not produce: names leaving the target directory, symbolic links,
 * duplicates and malformed manifests, each of which must fail with a non-empty error. The last
 * test drives ArchiveReader directly to show that its cap applies to unpacked bytes.
 */
#include "archivereader.h"
#include "testdataarchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace {

// One entry of a hand-made archive; a link target makes it a symbolic link.
struct RawEntry
{
    // Path stored in the zip byte for byte, with no normalisation.
    QByteArray name;
    QByteArray content;
    // A non-empty target turns the entry into a symbolic link.
    QByteArray linkTarget;
};

// libarchive write callback: appends each block to the QByteArray passed as client data and
// reports the whole length as written.
la_ssize_t appendBytes(archive*, void* target, const void* buffer, size_t length)
{
    static_cast<QByteArray*>(target)->append(static_cast<const char*>(buffer), int(length));
    return la_ssize_t(length);
}

// Writes entries exactly as given, names unchecked, as a hostile archive would.
QByteArray rawZip(const QList<RawEntry>& entries)
{
    QByteArray bytes;
    archive* out = archive_write_new();
    archive_write_set_format_zip(out);
    // No open or close callbacks are passed because the output goes to memory; bytes is the client
    // data appendBytes receives.
    archive_write_open(out, &bytes, nullptr, appendBytes, nullptr);
    for (const RawEntry& raw : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, raw.name.constData());
        // A regular file gets its size in the header before its data follows; a link carries only
        // its target.
        if (raw.linkTarget.isEmpty()) {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, raw.content.size());
        } else {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, raw.linkTarget.constData());
        }
        archive_entry_set_perm(entry, 0644);
        // Each entry's header must be written before its data; empty content writes no data, so a
        // zero-length file still gets its header.
        archive_write_header(out, entry);
        if (!raw.content.isEmpty())
            archive_write_data(out, raw.content.constData(), size_t(raw.content.size()));
        archive_entry_free(entry);
    }
    archive_write_close(out);
    archive_write_free(out);
    return bytes;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing file reads as "<missing>" rather than as empty, so it cannot pass a comparison
    // with expected empty content such as tests/empty.in.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// Lets QList<RawEntry> serve as a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(QList<RawEntry>)

class TestTestDataArchive : public QObject
{
    Q_OBJECT

private slots:
    void writtenArchiveUnpacksAsWritten();
    void validatorsThatTakePartSurviveTheRoundTrip();
    void manifestIsReadWithoutUnpacking();
    void archiveWithoutManifestTakesCompletePairsInNaturalOrder();
    void unsafeArchivesAreRefused_data();
    void unsafeArchivesAreRefused();
    void brokenManifestsAreRefused_data();
    void brokenManifestsAreRefused();
    void writerRefusesUnusableNames_data();
    void writerRefusesUnusableNames();
    void unpackedSizeIsCapped();
};

void TestTestDataArchive::writtenArchiveUnpacksAsWritten()
{
    TestDataWriter writer;
    writer.addTest(TestCase{QStringLiteral("sample-1"), 1, true}, "1 2\n", "3\n");
    // A name with a slash becomes a subdirectory under tests/, and the answer's CRLF bytes must
    // come back unchanged.
    writer.addTest(TestCase{QStringLiteral("secret/big"), 4, false}, QByteArray(100000, 'x'),
                   "\r\nwindows\r\n");
    // A zero weight and an empty input and answer must survive the round trip as given.
    writer.addTest(TestCase{QStringLiteral("empty"), 0, false}, QByteArray(), QByteArray());
    writer.addFile(QStringLiteral("checker/check.cpp"), "int main() { return 0; }\n");
    CheckerSpec checker;
    checker.kind = CheckerSpec::Testlib;
    checker.source = QStringLiteral("checker/check.cpp");
    checker.language = QStringLiteral("c++");
    writer.setChecker(checker);
    QByteArray zip;
    QString error;
    QVERIFY2(writer.write(&zip, &error), qPrintable(error));

    QTemporaryDir dir;
    TestDataManifest manifest;
    // extract fills the manifest and writes tests/<name>.in and .ans for each test, plus every
    // added file at its own path.
    QVERIFY2(TestDataArchive::extract(zip, dir.path(), &manifest, &error), qPrintable(error));
    QCOMPARE(manifest.tests.size(), 3);
    QCOMPARE(manifest.tests.at(0).name, QStringLiteral("sample-1"));
    QVERIFY(manifest.tests.at(0).sample);
    QCOMPARE(manifest.tests.at(1).name, QStringLiteral("secret/big"));
    QCOMPARE(manifest.tests.at(1).weight, 4);
    QCOMPARE(manifest.tests.at(2).weight, 0);
    QCOMPARE(manifest.checker.kind, CheckerSpec::Testlib);
    QCOMPARE(manifest.checker.source, QStringLiteral("checker/check.cpp"));
    QCOMPARE(manifest.checker.language, QStringLiteral("c++"));
    QCOMPARE(readFile(dir.filePath(QStringLiteral("tests/sample-1.in"))), QByteArray("1 2\n"));
    QCOMPARE(readFile(dir.filePath(QStringLiteral("tests/secret/big.in"))),
             QByteArray(100000, 'x'));
    QCOMPARE(readFile(dir.filePath(QStringLiteral("tests/secret/big.ans"))),
             QByteArray("\r\nwindows\r\n"));
    QCOMPARE(readFile(dir.filePath(QStringLiteral("tests/empty.in"))), QByteArray());
    QCOMPARE(readFile(dir.filePath(QStringLiteral("checker/check.cpp"))),
             QByteArray("int main() { return 0; }\n"));
}

void TestTestDataArchive::validatorsThatTakePartSurviveTheRoundTrip()
{
    TestDataWriter writer;
    TestCase grouped{QStringLiteral("secret/g1/01"), 1, false};
    grouped.flags = QStringList{"float_tolerance", "1e-3"};
    writer.addTest(TestCase{QStringLiteral("sample/1"), 1, true}, "1\n", "1\n");
    writer.addTest(grouped, "2\n", "2\n");
    writer.addFile(QStringLiteral("checker/guess.cpp"), "int main() { return 42; }\n");
    CheckerSpec checker;
    checker.kind = CheckerSpec::IcpcValidator;
    checker.source = QStringLiteral("checker/guess.cpp");
    checker.language = QStringLiteral("c++");
    checker.interactive = true;
    checker.passes = 3;
    writer.setChecker(checker);
    // This writer holds per-test flags, an interactive checker and a pass count, and reports
    // version 2; the empty manifest checked at the end stays at 1.
    QCOMPARE(writer.manifest().version(), 2);
    QByteArray zip;
    QString error;
    QVERIFY2(writer.write(&zip, &error), qPrintable(error));

    TestDataManifest manifest;
    QVERIFY2(TestDataArchive::readManifest(zip, &manifest, &error), qPrintable(error));
    QVERIFY(manifest.checker.interactive);
    QCOMPARE(manifest.checker.passes, 3);
    QVERIFY(manifest.checker.takesPart());
    // The sample test was given no flags and reads back with an empty list.
    QCOMPARE(manifest.tests.at(0).flags, QStringList());
    QCOMPARE(manifest.tests.at(1).flags, (QStringList{"float_tolerance", "1e-3"}));
    // A plain problem keeps the version older judges read.
    QCOMPARE(TestDataManifest().version(), 1);
}

void TestTestDataArchive::manifestIsReadWithoutUnpacking()
{
    TestDataWriter writer;
    writer.addTest(TestCase{QStringLiteral("a"), 2, false}, "in", "out");
    CheckerSpec checker;
    checker.kind = CheckerSpec::Tokens;
    checker.flags = QStringList{QStringLiteral("float_tolerance"), QStringLiteral("1e-6")};
    writer.setChecker(checker);
    QByteArray zip;
    QString error;
    QVERIFY2(writer.write(&zip, &error), qPrintable(error));
    TestDataManifest manifest;
    // readManifest works from the zip bytes alone; no directory is involved.
    QVERIFY2(TestDataArchive::readManifest(zip, &manifest, &error), qPrintable(error));
    QCOMPARE(manifest.tests.size(), 1);
    QCOMPARE(manifest.tests.at(0).weight, 2);
    QCOMPARE(manifest.checker.kind, CheckerSpec::Tokens);
    QCOMPARE(manifest.checker.flags, checker.flags);
}

void TestTestDataArchive::archiveWithoutManifestTakesCompletePairsInNaturalOrder()
{
    // No testdata.json here: a test needs both tests/X.in and tests/X.ans. "./tests/2.in" still
    // pairs with "tests/2.ans", test 3 has no answer and is dropped, and readme.txt is ignored.
    const QByteArray zip = rawZip({{"tests/10.in", "ten", {}},
                                   {"tests/10.ans", "10", {}},
                                   {"./tests/2.in", "two", {}},
                                   {"tests/2.ans", "2", {}},
                                   {"tests/3.in", "no answer", {}},
                                   {"tests/a02.in", "", {}},
                                   {"tests/a02.ans", "", {}},
                                   {"readme.txt", "ignored", {}}});
    TestDataManifest manifest;
    QString error;
    QVERIFY2(TestDataArchive::readManifest(zip, &manifest, &error), qPrintable(error));
    QStringList names;
    for (const TestCase& test : manifest.tests)
        names.append(test.name);
    // Numeric names sort by value, so 2 comes before 10, and the lettered name comes after both.
    QCOMPARE(names, (QStringList{"2", "10", "a02"}));
    // Without a manifest the checker falls back to Lines.
    QCOMPARE(manifest.checker.kind, CheckerSpec::Lines);
}

void TestTestDataArchive::unsafeArchivesAreRefused_data()
{
    QTest::addColumn<QList<RawEntry>>("entries");
    // Every row must fail. Together they cover a name climbing out of the directory, an absolute
    // path, a backslash, a line feed in a name, a link as a test file, a link planted as the tests
    // directory with a file written through it, and one path given twice.
    QTest::newRow("parent directory") << QList<RawEntry>{{"../escaped", "x", {}}};
    QTest::newRow("parent inside the path") << QList<RawEntry>{{"tests/../../escaped", "x", {}}};
    QTest::newRow("absolute path") << QList<RawEntry>{{"/tmp/escaped", "x", {}}};
    QTest::newRow("backslash") << QList<RawEntry>{{"..\\escaped", "x", {}}};
    QTest::newRow("line feed in a name") << QList<RawEntry>{{"tests/a\n.in", "x", {}}};
    QTest::newRow("symbolic link")
        << QList<RawEntry>{{"tests/1.in", {}, "/etc/passwd"}, {"tests/1.ans", "x", {}}};
    QTest::newRow("file written through a planted link")
        << QList<RawEntry>{{"tests", {}, ".."}, {"tests/escaped", "x", {}}};
    QTest::newRow("same file twice")
        << QList<RawEntry>{{"tests/1.in", "a", {}}, {"tests/1.in", "b", {}}};
}

void TestTestDataArchive::unsafeArchivesAreRefused()
{
    QFETCH(QList<RawEntry>, entries);
    QTemporaryDir outer;
    // Unpacking into a subdirectory means a "../escaped" entry would land in outer, where the
    // checks below look for it.
    const QString inner = outer.filePath(QStringLiteral("unpack"));
    QVERIFY(QDir().mkpath(inner));
    TestDataManifest manifest;
    QString error;
    QVERIFY(!TestDataArchive::extract(rawZip(entries), inner, &manifest, &error));
    QVERIFY(!error.isEmpty());
    // Besides the error, nothing may appear outside the target, not even a file written before the
    // failure was found.
    QVERIFY(!QFile::exists(outer.filePath(QStringLiteral("escaped"))));
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/escaped")));
}

void TestTestDataArchive::brokenManifestsAreRefused_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QString>("reason");
    // The error must name testdata.json when the JSON itself does not parse.
    QTest::newRow("not json") << QByteArray("{tests:") << "testdata.json";
    QTest::newRow("unknown checker")
        << QByteArray(R"({"tests":[],"checker":{"kind":"magic"}})") << "unknown checker kind";
    QTest::newRow("checker without source")
        << QByteArray(R"({"tests":[],"checker":{"kind":"fps"}})") << "no source";
    // The archive built below has tests/2.in but no tests/2.ans, so naming test 2 must fail; the
    // other rows name only test 1, which is complete.
    QTest::newRow("test without its answer")
        << QByteArray(R"({"tests":[{"name":"1"},{"name":"2"}]})") << "lacks its .in or .ans";
    QTest::newRow("climbing test name")
        << QByteArray(R"({"tests":[{"name":"../1"}]})") << "unusable test name";
    QTest::newRow("negative weight")
        << QByteArray(R"({"tests":[{"name":"1","weight":-3}]})") << "negative weight";
    // A manifest above version 2 is refused with a message that names the highest version read.
    QTest::newRow("a newer version")
        << QByteArray(R"({"version":3,"tests":[{"name":"1"}]})") << "up to version 2";
    QTest::newRow("no pass at all") << QByteArray(
        R"({"tests":[{"name":"1"}],"checker":{"kind":"icpc","source":"checker/v.c","passes":0}})")
                                    << "allows no pass";
    // interactive is accepted only with the icpc kind, as the round trip above uses it.
    QTest::newRow("an interactive comparison") << QByteArray(
        R"({"tests":[{"name":"1"}],"checker":{"kind":"testlib","source":"checker/c.cpp","interactive":true}})")
                                               << "only an icpc validator";
}

void TestTestDataArchive::brokenManifestsAreRefused()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QString, reason);
    const QByteArray zip = rawZip({{"testdata.json", manifest, {}},
                                   {"tests/1.in", "1", {}},
                                   {"tests/1.ans", "1", {}},
                                   {"tests/2.in", "2", {}}});
    TestDataManifest result;
    QString error;
    QVERIFY(!TestDataArchive::readManifest(zip, &result, &error));
    // Only a fragment of the message is checked, so the wording around it may change.
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void TestTestDataArchive::writerRefusesUnusableNames_data()
{
    QTest::addColumn<QString>("testName");
    QTest::addColumn<QString>("fileName");
    // Each row has one bad name, either the test name or the extra file name, and the other name
    // is usable; a file named testdata.json would collide with the manifest.
    QTest::newRow("empty test name") << ""
                                     << "checker/a";
    QTest::newRow("climbing test name") << "../x"
                                        << "checker/a";
    QTest::newRow("climbing file name") << "1"
                                        << "../a";
    QTest::newRow("file named like the manifest") << "1"
                                                  << "testdata.json";
}

void TestTestDataArchive::writerRefusesUnusableNames()
{
    QFETCH(QString, testName);
    QFETCH(QString, fileName);
    TestDataWriter writer;
    writer.addTest(TestCase{testName, 1, false}, "in", "out");
    writer.addFile(fileName, "x");
    QByteArray zip;
    QString error;
    QVERIFY(!writer.write(&zip, &error));
    QVERIFY(!error.isEmpty());

    // Apart from the row, a second writer given the same test name twice must also refuse, with
    // "twice" in its error.
    TestDataWriter twice;
    twice.addTest(TestCase{QStringLiteral("1"), 1, false}, "a", "b");
    twice.addTest(TestCase{QStringLiteral("1"), 1, false}, "a", "b");
    QVERIFY(!twice.write(&zip, &error));
    QVERIFY(error.contains(QStringLiteral("twice")));
}

void TestTestDataArchive::unpackedSizeIsCapped()
{
    // A megabyte of zeros packs into a few kilobytes.
    const QByteArray zip = rawZip({{"tests/1.in", QByteArray(1 << 20, '\0'), {}}});
    // Confirms the archive itself is small, so the failure below comes from the unpacked size and
    // not from the size of the zip.
    QVERIFY(zip.size() < 64 * 1024);
    // Caps unpacked data at 512 KiB, half of the 1 MiB entry.
    ArchiveReader reader(512 * 1024);
    QVERIFY(reader.openMemory(zip));
    ArchiveReader::Entry entry;
    QVERIFY(reader.next(&entry));
    QByteArray data;
    // The caller allows 8 MiB, but the reader's own 512 KiB cap is lower and still stops the read.
    QVERIFY(!reader.readData(&data, qint64(8) << 20));
    QVERIFY2(reader.error().contains(QStringLiteral("more than")), qPrintable(reader.error()));
}

QTEST_GUILESS_MAIN(TestTestDataArchive)
#include "tst_testdataarchive.moc"
