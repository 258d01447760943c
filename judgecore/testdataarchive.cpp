#include "testdataarchive.h"

#include "archivereader.h"
#include "naturalorder.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>

namespace {

const QString testsDirectory = QStringLiteral("tests/");
const QString inputSuffix = QStringLiteral(".in");
const QString answerSuffix = QStringLiteral(".ans");

// Largest manifest accepted; a real one is a few kilobytes.
constexpr qint64 maxManifestBytes = 4 << 20;

// One table serves both kindName and kindFromName, so a kind added here gets its manifest word for
// writing and reading alike. The words are the values of the checker's "kind" key.
const QList<QPair<CheckerSpec::Kind, QString>>& kindNames()
{
    static const QList<QPair<CheckerSpec::Kind, QString>> names = {
        {CheckerSpec::Lines, QStringLiteral("lines")},
        {CheckerSpec::Tokens, QStringLiteral("tokens")},
        {CheckerSpec::FpsSpecialJudge, QStringLiteral("fps")},
        {CheckerSpec::IcpcValidator, QStringLiteral("icpc")},
        {CheckerSpec::Testlib, QStringLiteral("testlib")},
    };
    return names;
}

// The test name of an entry under tests/ with the given suffix, or empty.
QString testNameOf(const QString& path, const QString& suffix)
{
    if (!path.startsWith(testsDirectory) || !path.endsWith(suffix))
        return QString();
    // Example: "tests/a/1.in" with ".in" gives mid(6, 12 - 6 - 3) = "a/1", so a stem may hold
    // subdirectories. "tests/.in" gives an empty stem, which callers treat the same as no match.
    return path.mid(testsDirectory.size(), path.size() - testsDirectory.size() - suffix.size());
}

// Tests in name order, built from the pairs found in the archive.
QList<TestCase> testsFromPairs(const QSet<QString>& inputs, const QSet<QString>& answers)
{
    // Only names with both an input and an answer become tests; a lone .in or .ans is dropped. The
    // sets carry no order, so the sort by naturalLess is what fixes the judging order.
    QStringList names;
    for (const QString& name : inputs) {
        if (answers.contains(name))
            names.append(name);
    }
    std::sort(names.begin(), names.end(), naturalLess);
    QList<TestCase> tests;
    for (const QString& name : qAsConst(names))
        tests.append(TestCase{name, 1, false});
    return tests;
}

bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

bool checkTestName(const QString& name, QString* error)
{
    // The same check guards names read from a manifest and the names a writer is about to store.
    if (name.isEmpty() || !ArchiveReader::isSafeRelativePath(name))
        return fail(error, QStringLiteral("unusable test name \"%1\"").arg(name));
    return true;
}

QJsonObject testToJson(const TestCase& test)
{
    // Keys that hold their defaults (weight 1, not a sample, no flags) are left out. testFromJson
    // reads a missing key back as the same default, so a round trip keeps the test unchanged:
    // TestCase{"1"} becomes just {"name":"1"}.
    QJsonObject object{{QStringLiteral("name"), test.name}};
    if (test.weight != 1)
        object.insert(QStringLiteral("weight"), test.weight);
    if (test.sample)
        object.insert(QStringLiteral("sample"), true);
    if (!test.flags.isEmpty())
        object.insert(QStringLiteral("flags"), QJsonArray::fromStringList(test.flags));
    return object;
}

bool testFromJson(const QJsonValue& value, TestCase* test, QString* error)
{
    // A value that is not an object reads as an empty object, which leaves the name empty, and
    // checkTestName then refuses it. A weight that is not a number reads as 1.
    const QJsonObject object = value.toObject();
    test->name = object.value(QStringLiteral("name")).toString();
    test->weight = object.value(QStringLiteral("weight")).toInt(1);
    test->sample = object.value(QStringLiteral("sample")).toBool(false);
    for (const QJsonValue& flag : object.value(QStringLiteral("flags")).toArray())
        test->flags.append(flag.toString());
    if (!checkTestName(test->name, error))
        return false;
    // A weight of 0 is accepted; only a negative one is refused.
    if (test->weight < 0)
        return fail(error, QStringLiteral("test \"%1\" has a negative weight").arg(test->name));
    return true;
}

} // namespace

QString CheckerSpec::kindName(Kind kind)
{
    for (const auto& entry : kindNames()) {
        if (entry.first == kind)
            return entry.second;
    }
    return QString();
}

bool CheckerSpec::kindFromName(const QString& name, Kind* kind)
{
    for (const auto& entry : kindNames()) {
        if (entry.second == name) {
            *kind = entry.first;
            return true;
        }
    }
    return false;
}

QByteArray TestDataManifest::toJson() const
{
    QJsonArray testArray;
    for (const TestCase& test : tests)
        testArray.append(testToJson(test));
    // kind is always written, even for Lines. The other checker keys appear only when they differ
    // from what fromJson assumes when they are missing.
    QJsonObject checkerObject{{QStringLiteral("kind"), CheckerSpec::kindName(checker.kind)}};
    if (!checker.source.isEmpty())
        checkerObject.insert(QStringLiteral("source"), checker.source);
    if (!checker.language.isEmpty())
        checkerObject.insert(QStringLiteral("language"), checker.language);
    if (!checker.flags.isEmpty())
        checkerObject.insert(QStringLiteral("flags"), QJsonArray::fromStringList(checker.flags));
    if (checker.interactive)
        checkerObject.insert(QStringLiteral("interactive"), true);
    // passes is written only when it is above 1, since fromJson takes a missing passes as 1.
    if (checker.isMultiPass())
        checkerObject.insert(QStringLiteral("passes"), checker.passes);
    // version() is 2 only when the validator takes part in the run, so a manifest without those
    // features keeps version 1.
    const QJsonObject root{{QStringLiteral("version"), version()},
                           {QStringLiteral("tests"), testArray},
                           {QStringLiteral("checker"), checkerObject}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool TestDataManifest::fromJson(const QByteArray& json, TestDataManifest* manifest, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // Anything but a JSON object fails here, with the parser's message and the byte offset of the
    // error.
    if (!document.isObject())
        return fail(error,
                    QStringLiteral("%1: %2 at offset %3")
                        .arg(QLatin1String(TestDataArchive::manifestName), parseError.errorString())
                        .arg(parseError.offset));
    const QJsonObject root = document.object();
    // A manifest without a version counts as version 1. Any version up to newestVersion is read; a
    // newer one is refused rather than misread.
    const int version = root.value(QStringLiteral("version")).toInt(1);
    if (version > newestVersion)
        return fail(error, QStringLiteral("%1 of version %2: this judge reads up to version %3")
                               .arg(QLatin1String(TestDataArchive::manifestName))
                               .arg(version)
                               .arg(newestVersion));
    // Everything is parsed into a local result and copied to *manifest only at the end, so on any
    // failure the caller's manifest is left as it was.
    TestDataManifest result;
    for (const QJsonValue& value : root.value(QStringLiteral("tests")).toArray()) {
        TestCase test;
        if (!testFromJson(value, &test, error))
            return false;
        result.tests.append(test);
    }
    const QJsonObject checker = root.value(QStringLiteral("checker")).toObject();
    // A missing kind means "lines"; an unknown word is refused instead of falling back to a
    // default.
    const QString kind = checker.value(QStringLiteral("kind")).toString(QStringLiteral("lines"));
    if (!CheckerSpec::kindFromName(kind, &result.checker.kind))
        return fail(error, QStringLiteral("unknown checker kind \"%1\"").arg(kind));
    result.checker.source = checker.value(QStringLiteral("source")).toString();
    result.checker.language = checker.value(QStringLiteral("language")).toString();
    for (const QJsonValue& flag : checker.value(QStringLiteral("flags")).toArray())
        result.checker.flags.append(flag.toString());
    result.checker.interactive = checker.value(QStringLiteral("interactive")).toBool(false);
    result.checker.passes = checker.value(QStringLiteral("passes")).toInt(1);
    // Only the built-in comparisons, Lines and Tokens, may go without a checker source.
    if (result.checker.kind != CheckerSpec::Lines && result.checker.kind != CheckerSpec::Tokens
        && result.checker.source.isEmpty())
        return fail(error, QStringLiteral("the checker has no source"));
    if (result.checker.passes < 1)
        return fail(error, QStringLiteral("the checker allows no pass"));
    // Example: an fps or testlib checker with "interactive": true, or with passes 2, is refused
    // here.
    if (result.checker.takesPart() && result.checker.kind != CheckerSpec::IcpcValidator)
        return fail(error, QStringLiteral("only an icpc validator can be interactive or run "
                                          "several passes"));
    *manifest = result;
    return true;
}

void TestDataWriter::addTest(const TestCase& test, const QByteArray& input,
                             const QByteArray& answer)
{
    // Adding the same test name twice appends a second manifest entry while the files at its paths
    // are replaced; write then reports the duplicate.
    m_manifest.tests.append(test);
    m_files.insert(TestDataArchive::inputPath(test.name), input);
    m_files.insert(TestDataArchive::answerPath(test.name), answer);
}

void TestDataWriter::addFile(const QString& path, const QByteArray& bytes)
{
    // m_files is keyed by path, so a later file at the same path replaces the earlier bytes, even
    // a test's .in or .ans.
    m_files.insert(path, bytes);
}

namespace {

struct WriteArchiveDeleter
{
    // Frees the write handle on every return from write, including early failures before
    // archive_write_close.
    void operator()(archive* a) const { archive_write_free(a); }
};

// This is libarchive's write callback. target is the QByteArray given to archive_write_open, and
// returning length reports the whole buffer as taken.
la_ssize_t appendToByteArray(archive*, void* target, const void* buffer, size_t length)
{
    static_cast<QByteArray*>(target)->append(static_cast<const char*>(buffer), int(length));
    return la_ssize_t(length);
}

bool writeEntry(archive* zip, const QString& path, const QByteArray& bytes, QString* error)
{
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(),
                                                                   archive_entry_free);
    const QByteArray name = path.toUtf8();
    archive_entry_set_pathname_utf8(entry.get(), name.constData());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), bytes.size());
    // An empty file gets its header only. Otherwise archive_write_data must report every byte as
    // written, or the archive's own message becomes the error.
    if (archive_write_header(zip, entry.get()) != ARCHIVE_OK
        || (!bytes.isEmpty()
            && archive_write_data(zip, bytes.constData(), size_t(bytes.size())) != bytes.size()))
        return fail(error, QString::fromLocal8Bit(archive_error_string(zip)));
    return true;
}

} // namespace

bool TestDataWriter::write(QByteArray* zip, QString* error) const
{
    // All names are checked before anything is written, so content that is refused never yields a
    // partial archive.
    QSet<QString> seen;
    for (const TestCase& test : m_manifest.tests) {
        if (!checkTestName(test.name, error))
            return false;
        if (seen.contains(test.name))
            return fail(error, QStringLiteral("test \"%1\" appears twice").arg(test.name));
        seen.insert(test.name);
    }
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
        // testdata.json is reserved because write emits that entry itself from m_manifest; a file
        // of the same name would duplicate it.
        if (!ArchiveReader::isSafeRelativePath(it.key())
            || it.key() == QLatin1String(TestDataArchive::manifestName))
            return fail(error, QStringLiteral("unusable file name \"%1\"").arg(it.key()));
    }
    QByteArray bytes;
    std::unique_ptr<archive, WriteArchiveDeleter> out(archive_write_new());
    archive_write_set_format_zip(out.get());
    // One byte per last block leaves the output unpadded, so the zip ends where its data ends.
    archive_write_set_bytes_in_last_block(out.get(), 1);
    if (archive_write_open(out.get(), &bytes, nullptr, appendToByteArray, nullptr) != ARCHIVE_OK)
        return fail(error, QString::fromLocal8Bit(archive_error_string(out.get())));
    // The manifest is the first entry. The files follow in the QMap's key order, so the same
    // content always gives the same order of entries.
    if (!writeEntry(out.get(), QLatin1String(TestDataArchive::manifestName), m_manifest.toJson(),
                    error))
        return false;
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
        if (!writeEntry(out.get(), it.key(), it.value(), error))
            return false;
    }
    // Closing writes the end of the zip; *zip is set only after it succeeds.
    if (archive_write_close(out.get()) != ARCHIVE_OK)
        return fail(error, QString::fromLocal8Bit(archive_error_string(out.get())));
    *zip = bytes;
    return true;
}

QString TestDataArchive::inputPath(const QString& testName)
{
    // Example: test "a/1" gives "tests/a/1.in", and testNameOf undoes this.
    return testsDirectory + testName + inputSuffix;
}

QString TestDataArchive::answerPath(const QString& testName)
{
    return testsDirectory + testName + answerSuffix;
}

namespace {

// What one pass over the archive found.
struct ArchiveScan
{
    // The manifest's raw bytes. hasManifest records presence separately, so an empty manifest file
    // still counts as present.
    QByteArray manifestJson;
    bool hasManifest = false;
    // Stems from testNameOf, such as "a/1" for tests/a/1.in.
    QSet<QString> inputs;
    QSet<QString> answers;
};

void noteTestFile(const QString& path, ArchiveScan* scan)
{
    // A path can match at most one suffix. Files outside tests/, or with other endings, go into
    // neither set but are still unpacked.
    const QString input = testNameOf(path, inputSuffix);
    if (!input.isEmpty())
        scan->inputs.insert(input);
    const QString answer = testNameOf(path, answerSuffix);
    if (!answer.isEmpty())
        scan->answers.insert(answer);
}

bool makeParentDirectory(const QString& directory, const QString& path)
{
    // For a file at the top, such as "1.in", QFileInfo gives ".", and no directory is needed. For
    // "tests/a/1.in" it makes tests/a under the directory, with any missing parents.
    const QString parent = QFileInfo(path).path();
    return parent == QLatin1String(".") || QDir(directory).mkpath(parent);
}

// One pass; with a directory every file is unpacked into it.
bool scanArchive(const QByteArray& zip, const QString& directory, ArchiveScan* scan, QString* error)
{
    ArchiveReader reader;
    if (!reader.openMemory(zip))
        return fail(error, reader.error());
    ArchiveReader::Entry entry;
    while (reader.next(&entry)) {
        // Directory entries are skipped because makeParentDirectory creates each file's
        // directories as they are needed.
        if (entry.isDirectory)
            continue;
        // The manifest is only read into memory and never written to the directory. Its size is
        // capped by maxManifestBytes.
        if (entry.path == QLatin1String(TestDataArchive::manifestName)) {
            if (!reader.readData(&scan->manifestJson, maxManifestBytes))
                return fail(error, reader.error());
            scan->hasManifest = true;
            continue;
        }
        noteTestFile(entry.path, scan);
        if (directory.isEmpty())
            continue;
        // When the failure came from makeParentDirectory the reader has no message, hence the
        // generic one that names the entry.
        if (!makeParentDirectory(directory, entry.path)
            || !reader.writeDataTo(QDir(directory).filePath(entry.path)))
            return fail(error, reader.error().isEmpty()
                                   ? QStringLiteral("cannot unpack %1").arg(entry.path)
                                   : reader.error());
    }
    // next returns false both at the end and on a broken archive; atEnd tells the two apart.
    if (!reader.atEnd())
        return fail(error, reader.error());
    return true;
}

bool manifestOf(const ArchiveScan& scan, TestDataManifest* manifest, QString* error)
{
    TestDataManifest result;
    // With a manifest, its list alone decides the tests. Pairs it does not name are unpacked but
    // not judged, and a named test that lacks either file is refused.
    if (scan.hasManifest) {
        if (!TestDataManifest::fromJson(scan.manifestJson, &result, error))
            return false;
        for (const TestCase& test : qAsConst(result.tests)) {
            if (!scan.inputs.contains(test.name) || !scan.answers.contains(test.name))
                return fail(
                    error, QStringLiteral("test \"%1\" lacks its .in or .ans file").arg(test.name));
        }
    } else {
        // Without a manifest, the tests come from the complete pairs, and the checker keeps
        // CheckerSpec's default, Lines.
        result.tests = testsFromPairs(scan.inputs, scan.answers);
    }
    *manifest = result;
    return true;
}

} // namespace

bool TestDataArchive::extract(const QByteArray& zip, const QString& directory,
                              TestDataManifest* manifest, QString* error)
{
    // The directory must already exist; it is not created here.
    if (directory.isEmpty() || !QDir(directory).exists())
        return fail(error, QStringLiteral("no directory to unpack into"));
    ArchiveScan scan;
    // The manifest is checked only after every file has been unpacked, so a failing manifest
    // leaves the files in the directory.
    return scanArchive(zip, directory, &scan, error) && manifestOf(scan, manifest, error);
}

bool TestDataArchive::readManifest(const QByteArray& zip, TestDataManifest* manifest,
                                   QString* error)
{
    ArchiveScan scan;
    // An empty directory makes scanArchive skip unpacking, so only the manifest's bytes and the
    // test names are gathered.
    return scanArchive(zip, QString(), &scan, error) && manifestOf(scan, manifest, error);
}
