/*
 * Tests the judged daemon as a separate process that shares a database with the fixture: the
 * setups and arguments it must refuse, a running judge picking up submissions added while it
 * idles, SIGTERM and SIGINT ending it cleanly, two processes sharing one queue, claims left in
 * judge_workers by judges that are gone, and SIGKILL at random moments. Each test builds its own
 * JudgedFixture, adds problems and submissions through it, and starts the judge with startJudged
 * (left running) or runJudged (waited for). It then reads the solution, result_log, problem and
 * judge_workers tables. In the result values these checks rely on, 0 is queued, 1 to 3 is claimed
 * or being judged, and 4 or more is final. checkOneFinalWriteEach is the end-state check shared by
 * the runs that judge many submissions.
 */
#include "judgedfixture.h"
#include "resultcode.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

// Ends at result 4 in runningJudgePicksUpNewSubmissions, while pyWrong, which multiplies, ends at
// 6.
const char* const pyAccepted = "a, b = map(int, input().split())\nprint(a + b)\n";
const char* const pyWrong = "a, b = map(int, input().split())\nprint(a * b)\n";
// A C program, so that killNineAtRandomMoments also kills judges while they are compiling or
// running something other than Python.
const char* const cAccepted = R"(#include <stdio.h>
int main(void) { long long a, b; scanf("%lld %lld", &a, &b); printf("%lld\n", a + b); return 0; }
)";
// Slow enough to be caught between tests.
const char* const pySlow = "import time\ntime.sleep(0.2)\nprint(0)\n";

// APlusB uses the fixture's A+B data; Slow uses slowProblem with pySlow.
constexpr int APlusB = 1001;
constexpr int Slow = 1002;

// Twelve tests, each feeding an empty line and expecting "0". Since pySlow sleeps 0.2 s per test,
// judging it takes at least 12 × 0.2 = 2.4 s, long enough to signal the judge while it is still
// judging.
TestDataWriter slowProblem()
{
    TestDataWriter data;
    for (int i = 1; i <= 12; ++i)
        data.addTest({QString::number(i), 1, false}, "\n", "0\n");
    return data;
}

// The process id of something that has certainly ended.
qint64 deadPid()
{
    // Runs /bin/true to the end, and falls back to 999999 when processId gives no positive value.
    QProcess process;
    process.start(QStringLiteral("/bin/true"), QStringList());
    process.waitForFinished();
    return process.processId() > 0 ? process.processId() : 999999;
}

} // namespace

// judged as a long-running process: start-up refusals, picking up new
// submissions, stopping, several processes on one database, claims left
// by judges that died, and kill -9 at random moments.
class TestJudgedProcess : public QObject
{
    Q_OBJECT

private slots:
    // Each row names a setup to apply, the arguments to pass, the exit code expected and a text
    // that standard error must contain.
    void refusesToStart_data();
    void refusesToStart();
    void runningJudgePicksUpNewSubmissions();
    void stopGivesTheClaimBack();
    void twoProcessesNeverJudgeTwice();
    void claimsOfGoneJudgesAreReleased_data();
    void claimsOfGoneJudgesAreReleased();
    // Kills the judge with SIGKILL several times, then checks that one clean run still judges each
    // submission exactly once.
    void killNineAtRandomMoments();

private:
    // Shared end state: every submission final, one final log entry each, the problem counters
    // matching, and no worker rows left.
    static void checkOneFinalWriteEach(JudgedFixture& judge, int submissions);
};

void TestJudgedProcess::refusesToStart_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    // In the rows listed here, a bad environment exits with 1 and a bad command line with 2.
    const QStringList sandbox = JudgedFixture::sandboxArguments();
    QTest::newRow("missing database")
        << "missing" << QStringList{"--once"} + sandbox << 1 << "does not exist";
    QTest::newRow("no compilers") << "nocompilers" << QStringList{"--once"} + sandbox << 1
                                  << "no compilers are configured";
    QTest::newRow("not a judge database")
        << "foreign" << QStringList{"--once"} + sandbox << 1 << "is not a judge database";
    // No --once and no sandbox arguments, yet exit 2 is expected, so the count has to be rejected
    // before any judging starts.
    QTest::newRow("bad worker count") << "" << QStringList{"--workers", "0"} << 2 << "--workers";
    QTest::newRow("stray argument")
        << "" << QStringList{"--once", "extra"} << 2 << "unexpected argument";
    // Added only where sandboxArguments would be needed: without them the judge must refuse with
    // exit 1.
    if (!JudgedFixture::sandboxed())
        QTest::newRow("no isolation")
            << "" << QStringList{"--once"} << 1 << "cannot set up the sandbox";
}

void TestJudgedProcess::refusesToStart()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, arguments);
    JudgedFixture judge;
    QVERIFY2(judge.isValid(), qPrintable(judge.error()));
    // Deletes the database file. The queued submission below is not read back in this case.
    if (setup == "missing") {
        QVERIFY(QFile::remove(judge.databasePath()));
    } else if (setup == "nocompilers") {
        // Empty compiler lists are written to the settings file, and the judge must refuse to
        // start.
        judge.setCompilers({}, {});
        QVERIFY(judge.writeSettings());
    } else if (setup == "foreign") {
        // An empty file handed over with --db, so the database exists but is not one the judge
        // recognises.
        const QString other = judge.directory() + "/other.db";
        QFile file(other);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        arguments << "--db" << other;
    }
    // Queued before the run so that the check below can confirm that a refused start touches no
    // submission: its result stays 0.
    const qint64 waiting = judge.submit(pyAccepted, APlusB, JudgedFixture::Python);
    const JudgedFixture::Run run = judge.runJudged(arguments);
    QVERIFY(run.finished);
    // Compares against the exitCode column of the current row.
    QTEST(run.exitCode, "exitCode");
    QFETCH(QString, message);
    QVERIFY2(run.standardError.contains(message.toUtf8()), run.standardError.constData());
    if (setup != "missing")
        QCOMPARE(judge.row(waiting).result, 0);
}

void TestJudgedProcess::runningJudgePicksUpNewSubmissions()
{
    JudgedFixture judge;
    QVERIFY2(judge.isValid(), qPrintable(judge.error()));
    QVERIFY(judge.addProblem(APlusB, JudgedFixture::aPlusB()));
    // Started without --once, so it keeps running until it is signalled.
    std::unique_ptr<QProcess> process = judge.startJudged(JudgedFixture::sandboxArguments());
    QVERIFY(process);
    // The judge registers one row in judge_workers, holding this machine's host name and its own
    // pid.
    QVERIFY(JudgedFixture::waitFor(
        [&] { return judge.count("select count(*) from judge_workers") == 1; }, 20000));
    const QString host = judge.scalar("select host from judge_workers").toString();
    QCOMPARE(host, QSysInfo::machineHostName());
    QCOMPARE(judge.scalar("select pid from judge_workers").toLongLong(), process->processId());

    // Inserted while the judge idles, one after the other.
    for (const char* code : {pyAccepted, pyWrong}) {
        // Each submission is inserted only after the previous one is final, so the judge must
        // notice new rows while it is already running and idle.
        const qint64 id = judge.submit(code, APlusB, JudgedFixture::Python);
        QVERIFY(JudgedFixture::waitFor([&] { return judge.row(id).result >= 4; }, 30000));
    }
    QCOMPARE(judge.count("select count(*) from solution where result = 4"), 1);
    QCOMPARE(judge.count("select count(*) from solution where result = 6"), 1);

    ::kill(pid_t(process->processId()), SIGTERM);
    // SIGTERM must end it with a normal exit and code 0. It must also delete its worker row and
    // leave the work directory under the cache empty.
    QVERIFY(process->waitForFinished(20000));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 0);
    QCOMPARE(judge.count("select count(*) from judge_workers"), 0);
    const QDir work(judge.cacheDir() + "/work");
    QCOMPARE(work.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestJudgedProcess::stopGivesTheClaimBack()
{
    JudgedFixture judge;
    QVERIFY2(judge.isValid(), qPrintable(judge.error()));
    // Slow has twelve 0.2 s tests, which leaves time to catch the judge in the middle of the
    // submission.
    QVERIFY(judge.addProblem(Slow, slowProblem(), 2000));
    const qint64 id = judge.submit(pySlow, Slow, JudgedFixture::Python);
    std::unique_ptr<QProcess> process = judge.startJudged(JudgedFixture::sandboxArguments());
    QVERIFY(process);
    // Result 3 means judging is under way, so the SIGINT below arrives in the middle of the
    // submission.
    QVERIFY(JudgedFixture::waitFor([&] { return judge.row(id).result == 3; }, 30000));
    ::kill(pid_t(process->processId()), SIGINT);
    QVERIFY(process->waitForFinished(20000));
    QCOMPARE(process->exitCode(), 0);
    // Stopped between two tests: back in the queue, not half judged.
    QCOMPARE(judge.row(id).result, 0);
    QCOMPARE(judge.count("select count(*) from judge_workers"), 0);
    // The stopped attempt must not have increased the problem's submitted counter.
    QCOMPARE(judge.count("select submitted from problem where id = ?", {Slow}), 0);

    const JudgedFixture::Run run =
        judge.runJudged(QStringList{"--once"} + JudgedFixture::sandboxArguments());
    QVERIFY2(run.finished && run.exitCode == 0, run.standardError.constData());
    QCOMPARE(judge.row(id).result, int(ResultCode::Accepted));
    // The log traces claim 1, judging 3, release to 0 by SIGINT, then the second run's 1, 3 and
    // the final 4. The counter of 1 checked next shows that only the finished attempt was counted.
    QCOMPARE(judge.resultLog(id), (QList<int>{1, 3, 0, 1, 3, 4}));
    QCOMPARE(judge.count("select submitted from problem where id = ?", {Slow}), 1);
}

void TestJudgedProcess::twoProcessesNeverJudgeTwice()
{
    JudgedFixture judge;
    QVERIFY2(judge.isValid(), qPrintable(judge.error()));
    QVERIFY(judge.addProblem(APlusB, JudgedFixture::aPlusB()));
    // i % 3 == 0 chooses pyWrong, so i = 0, 3, 6 and 9 give 4 wrong answers and the other 8 are
    // accepted.
    constexpr int submissions = 12;
    for (int i = 0; i < submissions; ++i)
        QVERIFY(judge.submit(i % 3 ? pyAccepted : pyWrong, APlusB, JudgedFixture::Python) > 0);
    const QStringList arguments =
        QStringList{"--once", "--workers", "2"} + JudgedFixture::sandboxArguments();
    // Both processes start together, each with two workers, so up to four workers compete for the
    // same twelve claims.
    std::unique_ptr<QProcess> first = judge.startJudged(arguments);
    std::unique_ptr<QProcess> second = judge.startJudged(arguments);
    QVERIFY(first && second);
    QVERIFY(first->waitForFinished(120000));
    QVERIFY(second->waitForFinished(120000));
    QCOMPARE(first->exitCode(), 0);
    QCOMPARE(second->exitCode(), 0);
    checkOneFinalWriteEach(judge, submissions);
    // Nothing was released, so every submission was claimed exactly once.
    QCOMPARE(judge.count("select count(*) from result_log where result = 1"), submissions);
    // Any entry with result 0 would mean a claim had been given back and taken again.
    QCOMPARE(judge.count("select count(*) from result_log where result = 0"), 0);
}

void TestJudgedProcess::claimsOfGoneJudgesAreReleased_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<qint64>("pid");
    QTest::addColumn<int>("secondsSinceSeen");
    QTest::addColumn<bool>("released");

    const QString here = QSysInfo::machineHostName();
    // On another host only the last_seen age decides: a row last seen 600 s ago is released, and
    // one seen 0 s ago in the next row is kept.
    QTest::newRow("other host, silent for long") << "elsewhere" << qint64(4242) << 600 << true;
    QTest::newRow("other host, seen just now") << "elsewhere" << qint64(4242) << 0 << false;
    // On this host the pid is checked: a process that has ended frees its claim, even though its
    // row was seen just now.
    QTest::newRow("this host, process gone") << here << deadPid() << 0 << true;
    // This test's own pid is alive, yet the claim must still be released, so a live pid alone is
    // not enough to keep a claim on this host.
    QTest::newRow("this host, pid of another program")
        << here << QCoreApplication::applicationPid() << 0 << true;
}

void TestJudgedProcess::claimsOfGoneJudgesAreReleased()
{
    QFETCH(QString, host);
    QFETCH(qint64, pid);
    QFETCH(int, secondsSinceSeen);
    QFETCH(bool, released);
    JudgedFixture judge;
    QVERIFY2(judge.isValid(), qPrintable(judge.error()));
    QVERIFY(judge.addProblem(APlusB, JudgedFixture::aPlusB()));
    const qint64 held = judge.submit(pyAccepted, APlusB, JudgedFixture::Python);
    // A UTC ISO timestamp with milliseconds, set back by secondsSinceSeen, used for both started
    // and last_seen.
    const QString seen =
        QDateTime::currentDateTimeUtc().addSecs(-secondsSinceSeen).toString(Qt::ISODateWithMs);
    // Recreates what a judge that died leaves behind: the submission is marked as being judged
    // (3), and a worker row claims it.
    QVERIFY(judge.exec("update solution set result = 3 where id = ?", {held}));
    QVERIFY(judge.exec("insert into judge_workers (name, host, pid, started, last_seen, solution)"
                       " values (?, ?, ?, ?, ?, ?)",
                       {host + "/worker", host, pid, seen, seen, held}));
    QCOMPARE(judge.count("select count(*) from judge_workers"), 1);

    const JudgedFixture::Run run =
        judge.runJudged(QStringList{"--once"} + JudgedFixture::sandboxArguments());
    QVERIFY2(run.finished && run.exitCode == 0, run.standardError.constData());
    // A released claim is judged to Accepted and the stale worker row is removed. A claim that is
    // kept stays at 3, with its row still in place.
    if (released) {
        QCOMPARE(judge.row(held).result, int(ResultCode::Accepted));
        QCOMPARE(judge.count("select count(*) from judge_workers"), 0);
    } else {
        QCOMPARE(judge.row(held).result, 3);
        QCOMPARE(judge.count("select count(*) from judge_workers where solution = ?", {held}), 1);
    }
}

void TestJudgedProcess::killNineAtRandomMoments()
{
    JudgedFixture judge;
    QVERIFY2(judge.isValid(), qPrintable(judge.error()));
    QVERIFY(judge.addProblem(APlusB, JudgedFixture::aPlusB()));
    // i % 4 == 0 sends C (0, 4, 8, 12). Among the others, i % 3 == 0 sends pyWrong (3, 6, 9, 15),
    // and the remaining 8 are pyAccepted.
    constexpr int submissions = 16;
    for (int i = 0; i < submissions; ++i) {
        const bool c = i % 4 == 0;
        QVERIFY(judge.submit(c ? cAccepted : (i % 3 ? pyAccepted : pyWrong), APlusB,
                             c ? JudgedFixture::C : JudgedFixture::Python)
                > 0);
    }
    // The seed is logged so that a failing sequence of kill moments can be repeated.
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    qInfo("random seed %u", seed);
    const QStringList arguments = QStringList{"--workers", "2"} + JudgedFixture::sandboxArguments();
    // At most five kills, stopping early once all 16 submissions are final.
    for (int round = 0; round < 5; ++round) {
        const int judgedBefore = judge.count("select count(*) from solution where result >= 4");
        if (judgedBefore == submissions)
            break;
        std::unique_ptr<QProcess> process = judge.startJudged(arguments);
        QVERIFY(process);
        // Right away, once something is claimed, or after a few more
        // verdicts; the first kill always leaves claims behind.
        const int moment = round == 0 ? 1 : int(random.bounded(3));
        if (moment == 1) {
            QVERIFY(JudgedFixture::waitFor(
                [&] {
                    return judge.count("select count(*) from solution where result between 1 and 3")
                           > 0;
                },
                30000));
        } else if (moment == 2) {
            const int target = qMin(submissions, judgedBefore + 1 + int(random.bounded(3)));
            QVERIFY(JudgedFixture::waitFor(
                [&] {
                    return judge.count("select count(*) from solution where result >= 4") >= target;
                },
                60000));
        }
        // QProcess::kill sends SIGKILL on Unix, so the judge gets no chance to give back its
        // claims or to clean up.
        process->kill();
        QVERIFY(process->waitForFinished(10000));
    }
    // Must release the claims that the kills left behind and judge everything that is still open.
    const JudgedFixture::Run run =
        judge.runJudged(QStringList{"--once"} + JudgedFixture::sandboxArguments());
    QVERIFY2(run.finished && run.exitCode == 0, run.standardError.constData());
    checkOneFinalWriteEach(judge, submissions);
    // At least one entry with result 0 shows that a killed judge's claim was released and judged
    // again.
    QVERIFY(judge.count("select count(*) from result_log where result = 0") > 0);
    // Work directories left by the killed judges must be gone after the final run.
    const QDir work(judge.cacheDir() + "/work");
    QCOMPARE(work.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestJudgedProcess::checkOneFinalWriteEach(JudgedFixture& judge, int submissions)
{
    QCOMPARE(judge.count("select count(*) from solution"), submissions);
    QCOMPARE(judge.count("select count(*) from solution where result < 4"), 0);
    QCOMPARE(judge.count("select count(*) from result_log where result >= 4"), submissions);
    // Together with the total of final entries being equal to submissions on the previous line, no
    // solution having a count other than 1 means that each one has exactly one final entry.
    QCOMPARE(judge.count("select count(*) from (select solution from result_log where result >= 4"
                         " group by solution having count(*) <> 1)"),
             0);
    QCOMPARE(judge.count("select submitted from problem where id = ?", {APlusB}), submissions);
    // The problem's accepted counter must equal the number of submissions stored as 4, so killed
    // attempts never added to it.
    QCOMPARE(judge.count("select accepted from problem where id = ?", {APlusB}),
             judge.count("select count(*) from solution where result = 4"));
    QCOMPARE(judge.count("select count(*) from judge_workers"), 0);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestJudgedProcess)
#include "tst_judgedprocess.moc"
