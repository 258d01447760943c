/*
 * Turns what the sandbox measured and what a checker exited with into result codes, through a
 * chain of small mappings. The exit-code readers for each convention feed checkerOutcome.
 * codeOfCheck turns a Check into a ResultCode. testCode and passOutcome then choose between the
 * program's own failure and the check. decide folds the per-test results, in the order judged,
 * into the submission's verdict, and stopsAfter tells the caller when to stop adding to that list.
 * No function keeps state.
 */
#include "verdict.h"

#include "matchmode.h"
#include "resultcode.h"

#include <algorithm>

namespace Verdict {

namespace {

// JudgeError leaves the switch and becomes DataError, so a checker's own failure is never charged
// to the contestant as a wrong answer.
int codeOfCheck(Check check)
{
    switch (check) {
    case Check::Accepted:
        return ResultCode::Accepted;
    case Check::PresentationError:
        return ResultCode::PresentationError;
    case Check::WrongAnswer:
        return ResultCode::WrongAnswer;
    case Check::JudgeError:
        break;
    }
    return ResultCode::DataError;
}

Check fpsOutcome(int exitCode)
{
    return exitCode == 0 ? Check::Accepted : Check::WrongAnswer;
}

Check icpcOutcome(int exitCode)
{
    switch (exitCode) {
    case 42:
        return Check::Accepted;
    case 43:
        return Check::WrongAnswer;
    default:
        return Check::JudgeError;
    }
}

Check testlibOutcome(int exitCode)
{
    switch (exitCode) {
    case 0:
        return Check::Accepted;
    case 1:
        return Check::WrongAnswer;
    case 2:
        return Check::PresentationError;
    default:
        return Check::JudgeError;
    }
}

} // namespace

bool needsCheck(const SandboxResult& run)
{
    return run.status == SandboxResult::Finished && run.exitCode == 0;
}

int testCode(const SandboxResult& run, Check check)
{
    switch (run.status) {
    case SandboxResult::Finished:
        // A non-zero exit is a runtime error whatever check says; for example, exit 3 with
        // Check::Accepted gives RuntimeError.
        return run.exitCode == 0 ? codeOfCheck(check) : int(ResultCode::RuntimeError);
    case SandboxResult::TimeLimitExceeded:
        return ResultCode::TimeLimitExceeded;
    case SandboxResult::MemoryLimitExceeded:
        return ResultCode::MemoryLimitExceeded;
    case SandboxResult::Crashed:
        return ResultCode::RuntimeError;
    case SandboxResult::OutputLimitExceeded:
        return ResultCode::WrongAnswer;
    case SandboxResult::Failed:
        break;
    }
    // Failed, and any status outside the listed ones, is the judge's error.
    return ResultCode::DataError;
}

Check fromComparison(OutputComparison::Outcome outcome)
{
    switch (outcome) {
    case OutputComparison::Outcome::Accepted:
        return Check::Accepted;
    case OutputComparison::Outcome::PresentationError:
        return Check::PresentationError;
    case OutputComparison::Outcome::WrongAnswer:
        break;
    }
    return Check::WrongAnswer;
}

Check checkerOutcome(CheckerSpec::Kind kind, const SandboxResult& checkerRun)
{
    if (checkerRun.status != SandboxResult::Finished)
        return Check::JudgeError;
    switch (kind) {
    case CheckerSpec::FpsSpecialJudge:
        return fpsOutcome(checkerRun.exitCode);
    case CheckerSpec::IcpcValidator:
        return icpcOutcome(checkerRun.exitCode);
    case CheckerSpec::Testlib:
        return testlibOutcome(checkerRun.exitCode);
    case CheckerSpec::Lines:
    case CheckerSpec::Tokens:
        break;
    }
    // The built-in comparisons run no program.
    return Check::JudgeError;
}

PassOutcome passOutcome(const SandboxResult& program, const SandboxResult* validator,
                        bool validatorEndedFirst, bool nextPassWritten)
{
    PassOutcome outcome;
    // This comes before anything about the program, so a validator the sandbox could not run
    // overrides even a program that ran out of time.
    if (validator && validator->status == SandboxResult::Failed) {
        outcome.code = ResultCode::DataError;
        return outcome;
    }
    // Ending first counts only with a clean 43; a validator that ended first with 42 or crashed
    // falls through to the program's own status.
    const bool rejectedFirst = validator && validatorEndedFirst
                               && validator->status == SandboxResult::Finished
                               && validator->exitCode == 43;
    if (rejectedFirst) {
        outcome.code = ResultCode::WrongAnswer;
        return outcome;
    }
    // With no validator, JudgeError is passed as the check: a failed program gets its own code
    // (e.g. TimeLimitExceeded), while one that exited 0 without a validator becomes DataError.
    if (!needsCheck(program) || !validator) {
        outcome.code = testCode(program, Check::JudgeError);
        return outcome;
    }
    const Check check = checkerOutcome(CheckerSpec::IcpcValidator, *validator);
    outcome.code = codeOfCheck(check);
    // nextpass.in is ignored unless the validator accepted; after a 43 the test ends as a wrong
    // answer.
    outcome.anotherPass = check == Check::Accepted && nextPassWritten;
    return outcome;
}

bool stopsAfter(int code, int matchMode)
{
    if (code == ResultCode::DataError)
        return true;
    // Outside ACM matches, only a data error stops judging.
    return matchMode == MatchMode::Acm && code != ResultCode::Accepted;
}

SubmissionVerdict decide(const QList<int>& weights, const QList<TestResult>& judged)
{
    SubmissionVerdict verdict;
    qint64 totalWeight = 0;
    qint64 passedWeight = 0;
    // The weights are summed in 64 bits, so many large weights cannot overflow.
    for (int weight : weights)
        totalWeight += weight;
    for (int i = 0; i < judged.size(); ++i) {
        const TestResult& test = judged.at(i);
        verdict.timeMs = std::max(verdict.timeMs, test.timeMs);
        verdict.memoryBytes = std::max(verdict.memoryBytes, test.memoryBytes);
        // Tests beyond the weight list add no weight. A result of 0 means nothing has failed yet,
        // so only the first failing code is kept.
        if (test.code == ResultCode::Accepted)
            passedWeight += i < weights.size() ? weights.at(i) : 0;
        else if (verdict.result == 0)
            verdict.result = test.code;
    }
    // A stopped prefix with no failure leaves result 0 without all tests judged, and so ends as
    // DataError below.
    const bool allPassed =
        verdict.result == 0 && !weights.isEmpty() && judged.size() == weights.size();
    if (allPassed)
        verdict.result = ResultCode::Accepted;
    else if (verdict.result == 0)
        verdict.result = ResultCode::DataError; // nothing was judged to the end
    if (verdict.result == ResultCode::DataError)
        verdict.score = 0;
    else if (totalWeight > 0)
        verdict.score = int(passedWeight * 100 / totalWeight);
    else
        verdict.score = allPassed ? 100 : 0;
    return verdict;
}

} // namespace Verdict
