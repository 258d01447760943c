/*
 * Drives the judge binary end to end: initTestCase stores problems and a batch of C, C++ and
 * Python submissions in a JudgedFixture, runs it once with two workers, and keeps the process
 * outcome in m_run and each submission's id in m_ids under its data-row name. The slots after it
 * only read what that one run left: each verdict with its score, message, time and memory, the
 * order of progress codes in the result log, the per-problem counters and the worker table.
 * matchModes and cpuTimeDecides each build their own fixture and run, so their settings and load
 * never touch the shared database.
 */
#include "judgedfixture.h"
#include "resultcode.h"

#include <QProcess>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

// A+B in C, and variations of it that each earn one verdict.
const char* const cAccepted = R"(#include <stdio.h>
int main(void) { long long a, b; scanf("%lld %lld", &a, &b); printf("%lld\n", a + b); return 0; }
)";
// Off by one on every test, with output that is otherwise well formed.
const char* const cWrong = R"(#include <stdio.h>
int main(void) { long long a, b; scanf("%lld %lld", &a, &b); printf("%lld\n", a + b + 1); return 0; }
)";
// The right sum after two leading spaces: the table expects 5 here, against 6 for a wrong number.
const char* const cPresentation = R"(#include <stdio.h>
int main(void) { long long a, b; scanf("%lld %lld", &a, &b); printf("  %lld\n", a + b); return 0; }
)";
// Prints 0 in place of any sum of 100 or more, so it is right only on tests whose sum stays below
// 100; the table expects a failing result that still keeps a nonzero score.
const char* const cPartial = R"(#include <stdio.h>
int main(void) { long long a, b; scanf("%lld %lld", &a, &b); printf("%lld\n", a + b < 100 ? a + b : 0); return 0; }
)";
// Never reads or writes: an endless busy loop, with a volatile counter so the loop cannot be
// dropped.
const char* const cTimeLimit = R"(int main(void) { volatile unsigned long n = 0; for (;;) ++n; }
)";
// Touches 512 MB against a limit of 64 MB (through a volatile pointer, which
// the compiler may not drop), then keeps it for longer than the time limit.
const char* const cMemoryLimit = R"(#include <stdlib.h>
#include <unistd.h>
int main(void) {
    size_t n = (size_t)512 << 20; volatile char* p = malloc(n); if (!p) return 3;
    for (size_t i = 0; i < n; i += 4096) p[i] = 1;
    sleep(20); return p[n - 4096] - 1; }
)";
// Writes through a null pointer, so the run ends on a signal before anything is printed.
const char* const cCrash = R"(#include <stdio.h>
int main(void) { volatile int* p = 0; *p = 1; printf("%d\n", *p); return 0; }
)";
// Prints the right sum but returns 3; the table gives it the same code as the crash, so the exit
// status alone decides.
const char* const cExitStatus = R"(#include <stdio.h>
int main(void) { long long a, b; scanf("%lld %lld", &a, &b); printf("%lld\n", a + b); return 3; }
)";
// A missing operand fails to compile; the stored message must contain "error".
const char* const cCompileError = R"(#include <stdio.h>
int main(void) { printf("%d\n", 1 + ); }
)";
// Reads a local file unless the judge defines ONLINE_JUDGE, as archives do.
const char* const cOnlineJudge = R"(#include <stdio.h>
int main(void) {
#ifndef ONLINE_JUDGE
    if (!freopen("a+b.in", "r", stdin)) return 7;
#endif
    long long a, b; scanf("%lld %lld", &a, &b); printf("%lld\n", a + b); return 0; }
)";
// Swaps its output file for a link to its own input, which equals the
// answer of the echo problem: only a judge that follows links accepts it.
const char* const cOutputLink = R"(#include <stdio.h>
#include <unistd.h>
int main(void) {
    char input[4096]; ssize_t n = readlink("/proc/self/fd/0", input, sizeof input - 1);
    char output[4096]; ssize_t m = readlink("/proc/self/fd/1", output, sizeof output - 1);
    if (n <= 0 || m <= 0) return 0;
    input[n] = 0; output[m] = 0;
    unlink(output); symlink(input, output); return 0; }
)";
// Writes 2048 blocks of 65536 '7' bytes, 128 MiB with no newline, and exits 0; the table expects
// an ordinary wrong answer rather than a crash or a limit.
const char* const cOutputFlood = R"(#include <stdio.h>
#include <string.h>
int main(void) { static char line[1 << 16]; memset(line, '7', sizeof line);
    for (int i = 0; i < 2048; ++i) fwrite(line, 1, sizeof line, stdout); return 0; }
)";
// The same A+B through iostreams; std::endl also flushes the output.
const char* const cppAccepted = R"(#include <iostream>
int main() { long long a, b; std::cin >> a >> b; std::cout << a + b << std::endl; }
)";
// A type error rather than a syntax error: a string literal pushed into a vector<int>.
const char* const cppCompileError = R"(#include <vector>
int main() { std::vector<int> v; v.push_back("text"); }
)";
const char* const pyAccepted = "a, b = map(int, input().split())\nprint(a + b)\n";
const char* const pyWrong = "a, b = map(int, input().split())\nprint(a - b)\n";
// The division by zero happens while the exit argument is built, so ZeroDivisionError escapes
// before SystemExit is raised and Python ends with status 1.
const char* const pyException = "raise SystemExit(1 // 0)\n";
// Echo problem: right on odd inputs, wrong on even ones.
const char* const pyOddOnly = "n = int(input())\nprint(n if n % 2 else n + 1)\n";

// SlowAPlusB leaves a memory hog seconds to be caught however busy the
// machine is.
enum Problem {
    APlusB = 1001,
    NoData = 1002,
    // NoData and Broken are stored as raw blobs instead of written test data.
    Broken = 1004,
    Echo = 1005,
    SlowAPlusB = 1006,
    // Missing is never added in initTestCase, so its submission names a problem that does not
    // exist.
    Missing = 4242
};

// Four tests named 1 to 4 whose input and expected answer are both the number and a newline; test
// i weighs i and none is a sample, so the weights sum to 10.
TestDataWriter echo()
{
    TestDataWriter data;
    for (int i = 1; i <= 4; ++i) {
        const QByteArray n = QByteArray::number(i) + '\n';
        data.addTest({QString::number(i), i, false}, n, n);
    }
    return data;
}

} // namespace

// Submissions in C, C++ and Python 3 judged by `judged --once` as a real
// process on a real database, each getting one verdict.
class TestJudgedVerdicts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void verdicts_data();
    void verdicts();
    void progressIsShownInOrder();
    void countersMatchTheVerdicts();
    void everySubmissionHasOneFinalWrite();
    void workersLeaveNoRows();
    void matchModes_data();
    void matchModes();
    void cpuTimeDecides();

private:
    std::unique_ptr<JudgedFixture> m_judge;
    QMap<QString, qint64> m_ids;
    JudgedFixture::Run m_run;
};

void TestJudgedVerdicts::initTestCase()
{
    // The check only warns; the runs below take their sandbox flags from sandboxArguments().
    if (!JudgedFixture::sandboxed())
        qWarning("no isolation on this machine: judging with --no-sandbox");
    m_judge = std::make_unique<JudgedFixture>();
    QVERIFY2(m_judge->isValid(), qPrintable(m_judge->error()));
    QVERIFY(m_judge->addProblem(APlusB, JudgedFixture::aPlusB()));
    // An empty blob, and one that starts as a zip archive does but goes on with text: each must
    // end in a verdict with a message.
    QVERIFY(m_judge->addProblemBlob(NoData, QByteArray()));
    QVERIFY(m_judge->addProblemBlob(Broken, QByteArray("PK\x03\x04 surely not a zip")));
    QVERIFY(m_judge->addProblem(Echo, echo()));
    QVERIFY(m_judge->addProblem(SlowAPlusB, JudgedFixture::aPlusB(), 10000));

    const struct
    {
        const char* name;
        const char* code;
        int problem;
        int language;
    } submissions[] = {
        {"C accepted", cAccepted, APlusB, JudgedFixture::C},
        {"C wrong answer", cWrong, APlusB, JudgedFixture::C},
        {"C presentation error", cPresentation, APlusB, JudgedFixture::C},
        {"C partial, ACM stops", cPartial, APlusB, JudgedFixture::C},
        {"C time limit", cTimeLimit, APlusB, JudgedFixture::C},
        {"C memory limit", cMemoryLimit, SlowAPlusB, JudgedFixture::C},
        {"C crash", cCrash, APlusB, JudgedFixture::C},
        {"C non-zero exit", cExitStatus, APlusB, JudgedFixture::C},
        {"C compile error", cCompileError, APlusB, JudgedFixture::C},
        {"C ONLINE_JUDGE defined", cOnlineJudge, APlusB, JudgedFixture::C},
        {"C output swapped for a link", cOutputLink, Echo, JudgedFixture::C},
        {"C output flood", cOutputFlood, APlusB, JudgedFixture::C},
        {"C++ accepted", cppAccepted, APlusB, JudgedFixture::Cpp},
        {"C++ compile error", cppCompileError, APlusB, JudgedFixture::Cpp},
        {"Python accepted", pyAccepted, APlusB, JudgedFixture::Python},
        {"Python wrong answer", pyWrong, APlusB, JudgedFixture::Python},
        {"Python exception", pyException, APlusB, JudgedFixture::Python},
        {"language not offered", cAccepted, APlusB, JudgedFixture::NotOffered},
        {"compiler type unknown", cAccepted, APlusB, JudgedFixture::UnknownType},
        {"language out of range", cAccepted, APlusB, 99},
        {"problem without data", cAccepted, NoData, JudgedFixture::C},
        {"problem with broken data", cAccepted, Broken, JudgedFixture::C},
        {"problem missing", cAccepted, Missing, JudgedFixture::C},
    };
    // Every submission is stored before the single run, so the judge finds them all waiting and
    // each later slot reads the same result.
    for (const auto& s : submissions) {
        const qint64 id = m_judge->submit(QString::fromUtf8(s.code), s.problem, s.language);
        // An id of 0 or less means the insert failed.
        QVERIFY2(id > 0, qPrintable(m_judge->error()));
        m_ids.insert(QString::fromLatin1(s.name), id);
    }
    // The run must finish and exit 0 before any slot reads the database.
    m_run = m_judge->runJudged(QStringList{"--once", "--workers", "2"}
                               + JudgedFixture::sandboxArguments());
    QVERIFY2(m_run.finished, m_run.standardError.constData());
    QCOMPARE(m_run.exitCode, 0);
}

void TestJudgedVerdicts::cleanupTestCase()
{
    // Drops the fixture when the test case ends.
    m_judge.reset();
}

void TestJudgedVerdicts::verdicts_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("score");
    QTest::addColumn<QString>("message"); // a part of the stored message

    QTest::newRow("C accepted") << 4 << 100 << QString();
    QTest::newRow("C wrong answer") << 6 << 0 << QString();
    QTest::newRow("C presentation error") << 5 << 0 << QString();
    // Failing and still scored: the score earned before judging stopped is kept.
    QTest::newRow("C partial, ACM stops") << 6 << 66 << QString();
    QTest::newRow("C time limit") << 7 << 0 << QString();
    QTest::newRow("C memory limit") << 8 << 0 << QString();
    QTest::newRow("C crash") << 10 << 0 << QString();
    QTest::newRow("C non-zero exit") << 10 << 0 << QString();
    QTest::newRow("C compile error") << 11 << 0 << QString("error");
    QTest::newRow("C ONLINE_JUDGE defined") << 4 << 100 << QString();
    QTest::newRow("C output swapped for a link") << 6 << 0 << QString();
    QTest::newRow("C output flood") << 6 << 0 << QString();
    QTest::newRow("C++ accepted") << 4 << 100 << QString();
    QTest::newRow("C++ compile error") << 11 << 0 << QString("error");
    QTest::newRow("Python accepted") << 4 << 100 << QString();
    QTest::newRow("Python wrong answer") << 6 << 0 << QString();
    QTest::newRow("Python exception") << 10 << 0 << QString();
    QTest::newRow("language not offered") << 15 << 0 << QString("not offered");
    QTest::newRow("compiler type unknown") << 15 << 0 << QString("type 7");
    QTest::newRow("language out of range") << 15 << 0 << QString("not configured");
    QTest::newRow("problem without data") << 14 << 0 << QString("no test data");
    QTest::newRow("problem with broken data") << 14 << 0 << QString("cannot be used");
    QTest::newRow("problem missing") << 14 << 0 << QString("does not exist");
}

void TestJudgedVerdicts::verdicts()
{
    QFETCH(int, result);
    QFETCH(int, score);
    QFETCH(QString, message);
    // Each data row's tag is also the key m_ids was filled with, so the tag finds the submission.
    const qint64 id = m_ids.value(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(id > 0);
    const JudgedFixture::Row row = m_judge->row(id);
    QCOMPARE(row.result, result);
    QCOMPARE(row.score, score);
    const QString stored = m_judge->message(id);
    // An empty expected message demands an empty stored one, not just any message.
    if (message.isEmpty())
        QVERIFY2(stored.isEmpty(), qPrintable(stored));
    else
        QVERIFY2(stored.contains(message), qPrintable(stored));

    // Time and memory are what the runs measured, in ms and bytes.
    switch (result) {
    case ResultCode::Accepted:
        QVERIFY(row.timeMs >= 0 && row.timeMs < 1000);
        // Accepted runs must have measured something: memory above zero and below the limit, 64 <<
        // 20 = 67108864 bytes (<< binds tighter than <).
        QVERIFY2(row.memory > 0 && row.memory < 64 << 20, qPrintable(QString::number(row.memory)));
        break;
    case ResultCode::TimeLimitExceeded:
        // The recorded time reaches the 1000 ms limit.
        QVERIFY2(row.timeMs >= 1000, qPrintable(QString::number(row.timeMs)));
        break;
    case ResultCode::MemoryLimitExceeded:
        QVERIFY2(row.memory > 64 << 20, qPrintable(QString::number(row.memory)));
        break;
    // Nothing ran for these, so both measures stay zero.
    case ResultCode::CompileError:
    case ResultCode::DataError:
    case ResultCode::Rejected:
        QCOMPARE(row.timeMs, 0);
        QCOMPARE(row.memory, qint64(0));
        break;
    default:
        break;
    }
}

void TestJudgedVerdicts::progressIsShownInOrder()
{
    // Claimed, compiled, run, judged; an interpreted language compiles nothing.
    QCOMPARE(m_judge->resultLog(m_ids.value("C accepted")), (QList<int>{1, 2, 3, 4}));
    // Compilation fails after code 2, so no run code 3 follows.
    QCOMPARE(m_judge->resultLog(m_ids.value("C compile error")), (QList<int>{1, 2, 11}));
    QCOMPARE(m_judge->resultLog(m_ids.value("Python accepted")), (QList<int>{1, 3, 4}));
    // Refused before compiling: the log goes from the claim straight to the final code.
    QCOMPARE(m_judge->resultLog(m_ids.value("language not offered")), (QList<int>{1, 15}));
    QCOMPARE(m_judge->resultLog(m_ids.value("problem without data")), (QList<int>{1, 14}));
}

void TestJudgedVerdicts::countersMatchTheVerdicts()
{
    // For each stored problem both counters must match a recount of final verdicts, where codes of
    // 4 and above count as judged.
    for (int problem : {APlusB, Echo, NoData, Broken, SlowAPlusB}) {
        const int judged = m_judge->count(
            QStringLiteral("select count(*) from solution where pid = ? and result >= 4"),
            {problem});
        const int accepted = m_judge->count(
            QStringLiteral("select count(*) from solution where pid = ? and result = 4"),
            {problem});
        QCOMPARE(
            m_judge->count(QStringLiteral("select submitted from problem where id = ?"), {problem}),
            judged);
        QCOMPARE(
            m_judge->count(QStringLiteral("select accepted from problem where id = ?"), {problem}),
            accepted);
    }
    // Four A+B submissions are accepted: the plain C, ONLINE_JUDGE, C++ and Python ones; the three
    // with a bad language get 15 instead.
    QCOMPARE(m_judge->count(QStringLiteral("select accepted from problem where id = ?"), {APlusB}),
             4);
}

void TestJudgedVerdicts::everySubmissionHasOneFinalWrite()
{
    // No submission is left at a progress code below 4.
    QCOMPARE(m_judge->count(QStringLiteral("select count(*) from solution where result < 4")), 0);
    // Each solution that reached a final code logged exactly one; a second final write would show
    // up here.
    QCOMPARE(m_judge->count(QStringLiteral("select count(*) from (select solution from result_log"
                                           " where result >= 4 group by solution"
                                           " having count(*) <> 1)")),
             0);
    // Each submission was claimed exactly once: one code-1 entry apiece, 23 in all.
    QCOMPARE(m_judge->count(QStringLiteral("select count(*) from result_log where result = 1")),
             m_ids.size());
}

void TestJudgedVerdicts::workersLeaveNoRows()
{
    // After the run the worker table is empty, and the judge's standard error mentions
    // submissions.
    QCOMPARE(m_judge->count(QStringLiteral("select count(*) from judge_workers")), 0);
    QVERIFY2(m_run.standardError.contains("submission"), m_run.standardError.constData());
}

void TestJudgedVerdicts::matchModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("score");

    // Echo tests weigh 1, 2, 3, 4; the program passes tests 1 and 3.
    QTest::newRow("ACM stops at the first failure") << 2 << 10;
    QTest::newRow("NOI runs every test") << 3 << 40;
    QTest::newRow("training runs every test") << 1 << 40;
}

void TestJudgedVerdicts::matchModes()
{
    QFETCH(int, mode);
    // A separate fixture for each mode, so its settings and this single submission stay out of the
    // shared run.
    JudgedFixture judge;
    QVERIFY2(judge.isValid(), qPrintable(judge.error()));
    judge.setMatchMode(mode);
    // The settings are written before runJudged so that the run sees the mode.
    QVERIFY(judge.writeSettings());
    QVERIFY(judge.addProblem(Echo, echo()));
    const qint64 id = judge.submit(pyOddOnly, Echo, JudgedFixture::Python);
    const JudgedFixture::Run run =
        judge.runJudged(QStringList{"--once"} + JudgedFixture::sandboxArguments());
    QVERIFY2(run.finished && run.exitCode == 0, run.standardError.constData());
    // Every mode fails the submission; only the score differs.
    QCOMPARE(judge.row(id).result, int(ResultCode::WrongAnswer));
    QTEST(judge.row(id).score, "score");
}

void TestJudgedVerdicts::cpuTimeDecides()
{
    // Busy loops on every core and more beside the judge: a program that
    // needs a third of its limit in CPU time keeps its verdict however long
    // it waits for a core, and one that sleeps ends at the guard, twice the
    // limit plus a second, as a time limit (awake, it would be right).
    const char* const steady = R"(#include <stdio.h>
#include <time.h>
int main(void) { long long a, b; if (scanf("%lld %lld", &a, &b) != 2) return 1;
    while (clock() < CLOCKS_PER_SEC / 3) {}
    printf("%lld\n", a + b); return 0; }
)";
    const char* const sleepy = R"(#include <stdio.h>
#include <unistd.h>
int main(void) { long long a, b; if (scanf("%lld %lld", &a, &b) != 2) return 1;
    sleep(10); printf("%lld\n", a + b); return 0; }
)";
    // A fixture of its own with a 1000 ms limit, so the load below touches only these two
    // submissions.
    JudgedFixture judge;
    QVERIFY2(judge.isValid(), qPrintable(judge.error()));
    QVERIFY(judge.addProblem(APlusB, JudgedFixture::aPlusB(), 1000));
    const qint64 steadyId = judge.submit(QString::fromLatin1(steady), APlusB, JudgedFixture::C);
    const qint64 sleepyId = judge.submit(QString::fromLatin1(sleepy), APlusB, JudgedFixture::C);
    std::vector<std::unique_ptr<QProcess>> hogs;
    // One busy shell more than the machine has cores, so the judge's runs must wait for CPU.
    for (int i = 0; i < QThread::idealThreadCount() + 1; ++i) {
        hogs.push_back(std::make_unique<QProcess>());
        hogs.back()->start(QStringLiteral("/bin/sh"), {"-c", "while :; do :; done"});
        QVERIFY(hogs.back()->waitForStarted());
    }
    const JudgedFixture::Run run = judge.runJudged(QStringList{"--once", "--workers", "2"}
                                                   + JudgedFixture::sandboxArguments());
    // The hogs are killed before any check, so a failing check cannot leave them spinning.
    for (const auto& hog : hogs) {
        hog->kill();
        hog->waitForFinished();
    }
    QVERIFY2(run.finished && run.exitCode == 0, run.standardError.constData());
    const JudgedFixture::Row steadyRow = judge.row(steadyId);
    QCOMPARE(steadyRow.result, int(ResultCode::Accepted));
    // clock() counts the process's CPU time: the loop stops after CLOCKS_PER_SEC / 3, about 333
    // ms, so 300 to 1000 ms is expected whatever the wall time was.
    QVERIFY2(steadyRow.timeMs >= 300 && steadyRow.timeMs < 1000,
             qPrintable(QString::number(steadyRow.timeMs)));
    const JudgedFixture::Row sleepyRow = judge.row(sleepyId);
    QCOMPARE(sleepyRow.result, int(ResultCode::TimeLimitExceeded));
    // Sleeping uses almost no CPU, so the recorded time stays under the limit even though the
    // verdict is a time limit.
    QVERIFY2(sleepyRow.timeMs < 1000, qPrintable(QString::number(sleepyRow.timeMs)));
}

QTEST_GUILESS_MAIN(TestJudgedVerdicts)
#include "tst_judgedverdicts.moc"
