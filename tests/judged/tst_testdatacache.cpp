/*
 * Exercises TestDataCache, which unpacks a test-data archive into a version directory under a
 * shared root, named by versionKey of the archive bytes. Archives are built in memory with
 * TestDataWriter. Each test calls prepare with a per-worker staging path and an optional finisher
 * callback, then checks what ends up under the root. The cases are: inputs kept apart from
 * answers, reuse of an existing version, nothing published on failure, one shared result when six
 * threads race, and prune removing versions with old times. init gives every test function a fresh
 * temporary directory, so the root starts empty each time.
 */
#include "testdatacache.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// On a failed write only a warning is printed and the bytes are returned anyway, so the failure
// surfaces in the assertions that use them.
QByteArray archive(const TestDataWriter& writer)
{
    QByteArray zip;
    QString error;
    if (!writer.write(&zip, &error))
        qWarning("%s", qPrintable(error));
    return zip;
}

// Two tests, one whose name has a directory part, so inputs and answers must be laid out in nested
// directories.
TestDataWriter twoTests()
{
    TestDataWriter writer;
    writer.addTest({"small", 1, true}, "1 2\n", "3\n");
    writer.addTest({"group/large", 5, false}, "5 6\n", "11\n");
    return writer;
}

// A missing or unreadable file yields the marker text, which matches no expected content, so a
// comparison fails instead of matching an empty read.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Hidden entries are listed too, so a stray dot file left in a directory would still make a
// listing comparison fail.
QStringList entries(const QString& path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

// The cache of unpacked problem versions that every worker and every judge
// process on the machine share.
class TestTestDataCache : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void unpacksInputsApartFromAnswers();
    void reusesAVersionAndTellsVersionsApart();
    void finisherFailurePublishesNothing();
    void unusableDataIsRefused_data();
    void unusableDataIsRefused();
    void concurrentPreparersShareOneVersion();
    void versionsUnusedForLongArePruned();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString root() const { return m_dir->filePath("problems"); }
    // Each index gets its own staging path, so concurrent preparers never share one.
    QString staging(int i = 0) const
    {
        return m_dir->filePath(QStringLiteral("work/%1/staging").arg(i));
    }
};

void TestTestDataCache::init()
{
    // Runs before every test function; assigning a new QTemporaryDir deletes the previous one
    // along with its contents.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestTestDataCache::unpacksInputsApartFromAnswers()
{
    TestDataCache cache(root());
    TestDataCache::Version version;
    QString error;
    const QByteArray blob = archive(twoTests());
    QVERIFY2(cache.prepare(blob, staging(), nullptr, &version, &error), qPrintable(error));
    QCOMPARE(version.directory, root() + "/" + TestDataCache::versionKey(blob));
    // The key is 64 characters long, and the version directory is named by it directly under the
    // root.
    QCOMPARE(TestDataCache::versionKey(blob).size(), 64);
    QCOMPARE(version.manifest.tests.size(), 2);
    QCOMPARE(version.manifest.tests.at(1).name, QString("group/large"));
    QCOMPARE(version.manifest.tests.at(1).weight, 5);
    QCOMPARE(readAll(version.inputPath("group/large")), QByteArray("5 6\n"));
    QCOMPARE(readAll(version.answerPath("group/large")), QByteArray("11\n"));
    // What a contestant's sandbox is shown holds no answer.
    QCOMPARE(entries(version.inputsDir()), (QStringList{"group", "small.in"}));
    QCOMPARE(entries(version.inputsDir() + "/group"), QStringList{"large.in"});
    // A successful prepare leaves no staging path behind.
    QVERIFY(!QFileInfo::exists(staging()));
    // The sandbox reads it as the file's group (as root; the owner otherwise),
    // nobody else at all.
    const QFile::Permissions answer = QFileInfo(version.answerPath("small")).permissions();
    QCOMPARE(answer & (QFile::ReadGroup | QFile::ReadOther), QFile::ReadGroup);
}

void TestTestDataCache::reusesAVersionAndTellsVersionsApart()
{
    TestDataCache cache(root());
    int finished = 0;
    // Counts finisher calls: the finisher runs when a version is newly made, not when an existing
    // one is reused.
    const auto finish = [&](const TestDataCache::Version&, QString*) {
        ++finished;
        return true;
    };
    TestDataCache::Version first, again, other;
    QString error;
    QVERIFY(cache.prepare(archive(twoTests()), staging(), finish, &first, &error));
    QVERIFY(cache.prepare(archive(twoTests()), staging(), finish, &again, &error));
    QCOMPARE(again.directory, first.directory);
    QCOMPARE(finished, 1);
    TestDataWriter changed = twoTests();
    changed.addTest({"extra", 1, false}, "0 0\n", "0\n");
    // One extra test changes the archive bytes and so the key, which makes prepare create and
    // finish a second version directory.
    QVERIFY(cache.prepare(archive(changed), staging(), finish, &other, &error));
    QVERIFY(other.directory != first.directory);
    QCOMPARE(other.manifest.tests.size(), 3);
    QCOMPARE(finished, 2);
}

void TestTestDataCache::finisherFailurePublishesNothing()
{
    TestDataCache cache(root());
    TestDataCache::Version version;
    QString error;
    const auto refuse = [](const TestDataCache::Version& staged, QString* why) {
        // The finisher sees the staged version complete.
        *why = QFileInfo::exists(staged.inputPath("small")) ? "checker broken" : "not staged";
        return false;
    };
    // A finisher returning false makes prepare fail with the finisher's message as its error. It
    // also leaves nothing under the root and clears staging.
    QVERIFY(!cache.prepare(archive(twoTests()), staging(), refuse, &version, &error));
    QCOMPARE(error, QString("checker broken"));
    QCOMPARE(entries(root()), QStringList());
    QVERIFY(!QFileInfo::exists(staging()));
}

void TestTestDataCache::unusableDataIsRefused_data()
{
    QTest::addColumn<QByteArray>("blob");
    QTest::addColumn<QString>("reason");

    // An empty reason is contained in any message, so for this row only the separate isEmpty check
    // requires an error.
    QTest::newRow("not an archive") << QByteArray("plain text") << "";
    TestDataWriter empty;
    QTest::newRow("no tests") << archive(empty) << "no tests";
    TestDataWriter outside = twoTests();
    outside.addFile("spj.c", "int main(void) { return 0; }\n");
    CheckerSpec checker;
    checker.kind = CheckerSpec::FpsSpecialJudge;
    checker.source = "spj.c";
    checker.language = "c";
    outside.setChecker(checker);
    // The checker source sits at the archive's top level rather than under checker/, and the
    // archive is refused.
    QTest::newRow("checker outside checker/") << archive(outside) << "not under checker/";
}

void TestTestDataCache::unusableDataIsRefused()
{
    QFETCH(QByteArray, blob);
    QFETCH(QString, reason);
    TestDataCache cache(root());
    TestDataCache::Version version;
    QString error;
    QVERIFY(!cache.prepare(blob, staging(), nullptr, &version, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(entries(root()), QStringList());
}

void TestTestDataCache::concurrentPreparersShareOneVersion()
{
    const QByteArray blob = archive(twoTests());
    constexpr int preparers = 6;
    // A spin barrier: each thread counts itself ready and yields until all six are, so the prepare
    // calls start as close together as possible.
    std::atomic<int> ready{0};
    // Sized before the threads start, so each thread writes only its own slot and nothing
    // reallocates.
    std::vector<TestDataCache::Version> versions(preparers);
    // int rather than bool per slot, because std::vector<bool> packs elements into shared bits and
    // concurrent writes to different slots would race.
    std::vector<int> succeeded(preparers, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < preparers; ++i) {
        threads.emplace_back([&, i] {
            // Each thread builds its own cache object on the same root, as separate workers would.
            TestDataCache cache(root());
            QString error;
            ++ready;
            while (ready < preparers)
                std::this_thread::yield();
            succeeded[i] = cache.prepare(blob, staging(i), nullptr, &versions[i], &error);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < preparers; ++i) {
        QVERIFY(succeeded[i]);
        QCOMPARE(versions[i].directory, versions[0].directory);
        QCOMPARE(versions[i].manifest.tests.size(), 2);
        QVERIFY(!QFileInfo::exists(staging(i)));
    }
    // The root holds exactly one entry, the directory for the shared key.
    QCOMPARE(entries(root()), QStringList{TestDataCache::versionKey(blob)});
    QCOMPARE(readAll(versions[0].answerPath("small")), QByteArray("3\n"));
}

void TestTestDataCache::versionsUnusedForLongArePruned()
{
    TestDataCache cache(root());
    TestDataCache::Version old, recent;
    QString error;
    TestDataWriter other = twoTests();
    other.addTest({"extra", 1, false}, "0 0\n", "0\n");
    QVERIFY(cache.prepare(archive(twoTests()), staging(), nullptr, &old, &error));
    QVERIFY(cache.prepare(archive(other), staging(), nullptr, &recent, &error));
    // Sets both access and modification time of the path to the given number of days ago (86400
    // seconds a day); flags 0 follows symlinks.
    const auto age = [](const QString& path, int days) {
        const qint64 when = QDateTime::currentSecsSinceEpoch() - qint64(days) * 86400;
        const struct timespec times[2] = {{when, 0}, {when, 0}};
        return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
    };
    QVERIFY(age(old.directory, 40));
    QVERIFY(age(recent.directory, 40));
    // Using a version makes it recent again.
    QVERIFY(cache.prepare(archive(other), staging(), nullptr, &recent, &error));
    // Only the old version is still older than 30 days, so one is removed; a second prune finds
    // nothing more.
    QCOMPARE(cache.prune(30), 1);
    QVERIFY(!QFileInfo::exists(old.directory));
    QVERIFY(QFileInfo::exists(recent.answerPath("extra")));
    QCOMPARE(cache.prune(30), 0);
}

QTEST_GUILESS_MAIN(TestTestDataCache)
#include "tst_testdatacache.moc"
