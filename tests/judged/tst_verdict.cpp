/*
 * Checks the Verdict functions that turn measured sandbox runs into result codes. A test's code
 * comes from its run, plus the checker's Check when needsCheck asks for one. checkerOutcome maps
 * an external checker's run to a Check by checker kind, and passOutcome combines a program run
 * with an optional validator run. stopsAfter decides from a code and a match mode whether judging
 * ends, and decide folds per-test results and weights into the submission's result, score, time
 * and memory. Going by the row titles, codes are 4 accepted, 5 presentation error, 6 wrong answer,
 * 7 time limit, 8 memory limit, 10 crash or non-zero exit, and 14 judge error.
 */
#include "matchmode.h"
#include "resultcode.h"
#include "verdict.h"

#include <QtTest>

using Verdict::Check;

// Enum and struct types used as data columns must be registered before QTest can fetch them.
Q_DECLARE_METATYPE(Verdict::Check)
Q_DECLARE_METATYPE(SandboxResult::Status)
Q_DECLARE_METATYPE(CheckerSpec::Kind)
Q_DECLARE_METATYPE(SandboxResult)

namespace {

// Fields not set here keep SandboxResult's defaults.
SandboxResult measured(SandboxResult::Status status, int exitCode, int timeMs = 0,
                       quint64 memory = 0)
{
    SandboxResult run;
    run.status = status;
    run.exitCode = exitCode;
    run.timeMs = timeMs;
    run.peakMemoryBytes = memory;
    return run;
}

// Time and memory default to zero, so rows give them only where the maxima in decide matter.
Verdict::TestResult test(int code, int timeMs = 0, quint64 memory = 0)
{
    Verdict::TestResult result;
    result.code = code;
    result.timeMs = timeMs;
    result.memoryBytes = memory;
    return result;
}

} // namespace

using Results = QList<Verdict::TestResult>;
Q_DECLARE_METATYPE(Results)

// Every verdict the judge gives, decided from measured runs alone.
class TestVerdict : public QObject
{
    Q_OBJECT

private slots:
    void testCode_data();
    void testCode();
    void checkerOutcome_data();
    void checkerOutcome();
    void stopsAfter_data();
    void stopsAfter();
    void passOutcome_data();
    void passOutcome();
    void decide_data();
    void decide();
};

// checked says whether needsCheck asks for the checker; in these rows only a Finished run with
// exit code 0 does. For every other run the Check column is ignored and the status or exit code
// decides.
void TestVerdict::testCode_data()
{
    QTest::addColumn<SandboxResult::Status>("status");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<Check>("check");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("code");

    using S = SandboxResult;
    QTest::newRow("accepted") << S::Finished << 0 << Check::Accepted << true << 4;
    QTest::newRow("presentation") << S::Finished << 0 << Check::PresentationError << true << 5;
    QTest::newRow("wrong") << S::Finished << 0 << Check::WrongAnswer << true << 6;
    QTest::newRow("checker failed") << S::Finished << 0 << Check::JudgeError << true << 14;
    QTest::newRow("non-zero exit, right output")
        << S::Finished << 1 << Check::Accepted << false << 10;
    QTest::newRow("exit 255") << S::Finished << 255 << Check::Accepted << false << 10;
    QTest::newRow("time limit") << S::TimeLimitExceeded << 0 << Check::Accepted << false << 7;
    QTest::newRow("memory limit") << S::MemoryLimitExceeded << 0 << Check::Accepted << false << 8;
    QTest::newRow("crash") << S::Crashed << 0 << Check::Accepted << false << 10;
    // Exceeding the output limit yields the wrong-answer code rather than a limit code of its own.
    QTest::newRow("output limit") << S::OutputLimitExceeded << 0 << Check::Accepted << false << 6;
    QTest::newRow("sandbox failed") << S::Failed << 0 << Check::Accepted << false << 14;
}

// The validator accepts with exit 42 and rejects with 43, as in the icpc checker rows. In these
// rows anotherPass is true only when the validator accepted and nextPass was asked for.
void TestVerdict::passOutcome_data()
{
    using S = SandboxResult;
    QTest::addColumn<SandboxResult>("program");
    QTest::addColumn<bool>("validatorRan");
    QTest::addColumn<SandboxResult>("validator");
    QTest::addColumn<bool>("validatorFirst");
    QTest::addColumn<bool>("nextPass");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("anotherPass");

    const S ok = measured(S::Finished, 0);
    const S accepted = measured(S::Finished, 42);
    const S rejected = measured(S::Finished, 43);
    QTest::newRow("both done, accepted") << ok << true << accepted << false << false << 4 << false;
    QTest::newRow("accepted, another pass") << ok << true << accepted << false << true << 4 << true;
    QTest::newRow("rejected") << ok << true << rejected << false << true << 6 << false;
    // With validatorFirst set, the validator's rejection stands even though the program then
    // crashed or ran out of time. The third row shows the time limit winning when it came first.
    QTest::newRow("rejected before the program crashed")
        << measured(S::Crashed, 0) << true << rejected << true << false << 6 << false;
    QTest::newRow("rejected before the program ran out of time")
        << measured(S::TimeLimitExceeded, 0) << true << rejected << true << false << 6 << false;
    QTest::newRow("the program ran out of time first")
        << measured(S::TimeLimitExceeded, 0) << true << rejected << false << false << 7 << false;
    // An acceptance does not cover a crashed program: code 10 stands even when the validator
    // finished first.
    QTest::newRow("the program crashed, the validator accepted")
        << measured(S::Crashed, 0) << true << accepted << true << false << 10 << false;
    QTest::newRow("the program exited with 1")
        << measured(S::Finished, 1) << true << accepted << false << false << 10 << false;
    QTest::newRow("out of memory")
        << measured(S::MemoryLimitExceeded, 0) << true << rejected << false << false << 8 << false;
    // With no validator run, nullptr is passed and the program's own result gives the code.
    QTest::newRow("the program failed before the validator ran")
        << measured(S::TimeLimitExceeded, 0) << false << S() << false << false << 7 << false;
    // A validator run other than a finished 42 or 43 exit gives judge error, whatever the program
    // did.
    QTest::newRow("validator crashed")
        << ok << true << measured(S::Crashed, 0) << false << false << 14 << false;
    QTest::newRow("validator's own exit code")
        << ok << true << measured(S::Finished, 1) << false << false << 14 << false;
    QTest::newRow("validator could not run, whatever the program did")
        << measured(S::Crashed, 0) << true << measured(S::Failed, 0) << false << false << 14
        << false;
}

void TestVerdict::passOutcome()
{
    QFETCH(SandboxResult, program);
    QFETCH(bool, validatorRan);
    QFETCH(SandboxResult, validator);
    QFETCH(bool, validatorFirst);
    QFETCH(bool, nextPass);
    const Verdict::PassOutcome outcome = Verdict::passOutcome(
        program, validatorRan ? &validator : nullptr, validatorFirst, nextPass);
    QTEST(outcome.code, "code");
    QTEST(outcome.anotherPass, "anotherPass");
}

void TestVerdict::testCode()
{
    QFETCH(SandboxResult::Status, status);
    QFETCH(int, exitCode);
    QFETCH(Check, check);
    QFETCH(bool, checked);
    const SandboxResult run = measured(status, exitCode);
    QCOMPARE(Verdict::needsCheck(run), checked);
    QTEST(Verdict::testCode(run, check), "code");
}

void TestVerdict::checkerOutcome_data()
{
    QTest::addColumn<CheckerSpec::Kind>("kind");
    QTest::addColumn<SandboxResult::Status>("status");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<Check>("expected");

    using S = SandboxResult;
    const auto fps = CheckerSpec::FpsSpecialJudge;
    const auto icpc = CheckerSpec::IcpcValidator;
    const auto testlib = CheckerSpec::Testlib;
    // An fps checker accepts on exit 0 and rejects on any other exit; for every kind, a checker
    // run that did not finish is a judge error.
    QTest::newRow("fps 0") << fps << S::Finished << 0 << Check::Accepted;
    QTest::newRow("fps 1") << fps << S::Finished << 1 << Check::WrongAnswer;
    QTest::newRow("fps 42") << fps << S::Finished << 42 << Check::WrongAnswer;
    QTest::newRow("fps crashed") << fps << S::Crashed << 0 << Check::JudgeError;
    QTest::newRow("fps too slow") << fps << S::TimeLimitExceeded << 0 << Check::JudgeError;
    QTest::newRow("icpc 42") << icpc << S::Finished << 42 << Check::Accepted;
    QTest::newRow("icpc 43") << icpc << S::Finished << 43 << Check::WrongAnswer;
    // icpc uses 42 and 43 only, so exit 0 or 1 is a judge error, and a 42 does not count when the
    // checker exceeded its memory limit.
    QTest::newRow("icpc 0") << icpc << S::Finished << 0 << Check::JudgeError;
    QTest::newRow("icpc 1") << icpc << S::Finished << 1 << Check::JudgeError;
    QTest::newRow("icpc out of memory")
        << icpc << S::MemoryLimitExceeded << 42 << Check::JudgeError;
    QTest::newRow("testlib 0") << testlib << S::Finished << 0 << Check::Accepted;
    QTest::newRow("testlib 1") << testlib << S::Finished << 1 << Check::WrongAnswer;
    // testlib exits 0, 1 and 2 map to accepted, wrong and presentation; other exits are judge
    // errors.
    QTest::newRow("testlib 2") << testlib << S::Finished << 2 << Check::PresentationError;
    QTest::newRow("testlib 3") << testlib << S::Finished << 3 << Check::JudgeError;
    QTest::newRow("testlib 7") << testlib << S::Finished << 7 << Check::JudgeError;
    QTest::newRow("testlib sandbox failed") << testlib << S::Failed << 0 << Check::JudgeError;
    // A built-in comparison kind is not an external checker, so a run mapped under it is a judge
    // error.
    QTest::newRow("built-in kind") << CheckerSpec::Lines << S::Finished << 0 << Check::JudgeError;
}

void TestVerdict::checkerOutcome()
{
    QFETCH(CheckerSpec::Kind, kind);
    QFETCH(SandboxResult::Status, status);
    QFETCH(int, exitCode);
    QTEST(Verdict::checkerOutcome(kind, measured(status, exitCode)), "expected");
}

void TestVerdict::stopsAfter_data()
{
    QTest::addColumn<int>("code");
    // mode is a plain int, so raw values 0 and 1 can appear next to the MatchMode names.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("stops");

    // Acm stops at any code other than 4. Noi and mode 1 continue past failures, but code 14 stops
    // judging under Noi and mode 0 as well.
    QTest::newRow("acm, accepted") << 4 << MatchMode::Acm << false;
    QTest::newRow("acm, wrong") << 6 << MatchMode::Acm << true;
    QTest::newRow("acm, time") << 7 << MatchMode::Acm << true;
    QTest::newRow("noi, wrong") << 6 << MatchMode::Noi << false;
    QTest::newRow("noi, crash") << 10 << MatchMode::Noi << false;
    QTest::newRow("mode 1, wrong") << 6 << 1 << false;
    QTest::newRow("noi, judge error") << 14 << MatchMode::Noi << true;
    QTest::newRow("mode 0, judge error") << 14 << 0 << true;
}

void TestVerdict::stopsAfter()
{
    QFETCH(int, code);
    QFETCH(int, mode);
    QTEST(Verdict::stopsAfter(code, mode), "stops");
}

void TestVerdict::decide_data()
{
    QTest::addColumn<QList<int>>("weights");
    QTest::addColumn<Results>("judged");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("score");
    QTest::addColumn<int>("timeMs");
    QTest::addColumn<quint64>("memory");

    // timeMs and memory are the maxima over the judged tests: 9 and 300 here.
    QTest::newRow("all passed") << QList<int>{1, 1, 1}
                                << Results{test(4, 5, 100), test(4, 9, 300), test(4, 2, 200)} << 4
                                << 100 << 9 << quint64(300);
    // The result is the first non-accepted code in test order (7 before 6). The score is passed
    // weight over total weight: 2 of 4 gives 50.
    QTest::newRow("first failure names the result")
        << QList<int>{1, 1, 1, 1} << Results{test(4), test(7, 1500), test(6), test(4)} << 7 << 50
        << 1500 << quint64(0);
    // 2 of 3 is 66.67 and is truncated to 66.
    QTest::newRow("two of three rounds down")
        << QList<int>{1, 1, 1} << Results{test(4), test(4), test(6)} << 6 << 66 << 0 << quint64(0);
    // Only 3 of 10 tests were judged and the other 7 count as failed, so 2 passed out of 10 gives
    // 20.
    QTest::newRow("stopped early: untested count as failed")
        << QList<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1} << Results{test(4), test(4), test(10, 3, 7)}
        << 10 << 20 << 3 << quint64(7);
    // 10 + 60 passed out of a total of 100 gives 70.
    QTest::newRow("weights") << QList<int>{10, 30, 60} << Results{test(4), test(6), test(4)} << 6
                             << 70 << 0 << quint64(0);
    // Zero weight adds to neither sum, so 100 of 100 gives full score, yet the failed sample still
    // names the result 5.
    QTest::newRow("zero-weight sample failed")
        << QList<int>{0, 50, 50} << Results{test(5), test(4), test(4)} << 5 << 100 << 0
        << quint64(0);
    // With a total weight of 0, the score is 100 when all passed and 0 when any failed.
    QTest::newRow("all weights zero, all passed")
        << QList<int>{0, 0} << Results{test(4), test(4)} << 4 << 100 << 0 << quint64(0);
    QTest::newRow("all weights zero, one failed")
        << QList<int>{0, 0} << Results{test(4), test(8)} << 8 << 0 << 0 << quint64(0);
    // A judge error zeroes the score even though two of the three tests passed.
    QTest::newRow("judge error scores nothing")
        << QList<int>{1, 1, 1} << Results{test(4), test(4), test(14)} << 14 << 0 << 0 << quint64(0);
    // With no results the result is 14 and everything else is 0, whether or not tests exist.
    QTest::newRow("nothing judged") << QList<int>{1} << Results{} << 14 << 0 << 0 << quint64(0);
    QTest::newRow("no tests") << QList<int>{} << Results{} << 14 << 0 << 0 << quint64(0);
    // 5 << 30 bytes is 5 GiB, beyond 32 bits, so memory must be carried through as a 64-bit value.
    QTest::newRow("memory beyond 4 GB") << QList<int>{1} << Results{test(8, 10, quint64(5) << 30)}
                                        << 8 << 0 << 10 << (quint64(5) << 30);
}

void TestVerdict::decide()
{
    QFETCH(QList<int>, weights);
    QFETCH(Results, judged);
    const Verdict::SubmissionVerdict verdict = Verdict::decide(weights, judged);
    QTEST(verdict.result, "result");
    QTEST(verdict.score, "score");
    QTEST(verdict.timeMs, "timeMs");
    QTEST(verdict.memoryBytes, "memory");
}

QTEST_GUILESS_MAIN(TestVerdict)
#include "tst_verdict.moc"
