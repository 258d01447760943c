#ifndef JUDGED_VERDICT_H
#define JUDGED_VERDICT_H

#include "outputcomparison.h"
#include "sandbox.h"
#include "testdataarchive.h"

#include <QList>

// Every verdict of the judge is decided here, from what the runs measured:
// the code of one test, the outcome of a checker, whether judging goes on,
// and the submission's result, score, time and memory.
namespace Verdict {

// What checking one output came to.
enum class Check {
    Accepted,
    PresentationError,
    WrongAnswer,
    JudgeError, // the checker itself failed: not the contestant's fault
};

// Whether the program's output is to be checked at all: it ended by itself
// with exit status 0.
bool needsCheck(const SandboxResult& run);

// The result code of one test. `check` counts only when needsCheck(run).
// An output over the cap is a wrong answer: the cap lies far above the
// size of the answer, so such an output cannot be it. A run the sandbox
// could not carry out is the judge's error (data error).
int testCode(const SandboxResult& run, Check check);

Check fromComparison(OutputComparison::Outcome outcome);

// A checker program's run under the conventions of CheckerSpec::Kind:
// FPS special judge exit 0 accepted, anything else wrong; ICPC output
// validator 42 accepted, 43 wrong, anything else the judge's error;
// testlib 0 accepted, 1 wrong, 2 presentation, anything else the judge's
// error. A checker that crashed or hit a limit is always the judge's error.
Check checkerOutcome(CheckerSpec::Kind kind, const SandboxResult& checkerRun);

// Whether judging stops after a test with this code: at the first failure
// in an ACM match, and at a judge error (data error) in every mode.
bool stopsAfter(int code, int matchMode);

// One pass of a test whose ICPC validator takes part in the run: beside
// the program (interactive, connected by pipes) or after it (multi-pass).
struct PassOutcome
{
    int code = 0;             // the test's code when the test ends here
    bool anotherPass = false; // accepted so far: the validator wrote nextpass.in
};

// The format's rules, in order: a validator the sandbox could not run is
// the judge's error; a validator that rejected (43) before the program
// ended decides (interactive); else a program that failed decides (time,
// memory, crash or exit status, output cap); else the validator's exit: 42
// accepts (or asks for another pass with nextpass.in), 43 rejects, anything
// else, a crash or a limit is the judge's error. validator is null when it
// did not run (the program of a multi-pass run failed first).
PassOutcome passOutcome(const SandboxResult& program, const SandboxResult* validator,
                        bool validatorEndedFirst, bool nextPassWritten);

// One judged test.
struct TestResult
{
    int code = 0;
    int timeMs = 0;
    quint64 memoryBytes = 0;
    // What the checker or validator said about it (judgemessage.txt, its
    // output), or why the judge could not judge it; for the administrator.
    QString message;
};

struct SubmissionVerdict
{
    int result = 0;
    int score = 0; // 0 … 100
    int timeMs = 0;
    quint64 memoryBytes = 0;
};

// The submission's verdict from the weights of all its tests and the
// results of those judged (a prefix, when judging stopped early). The
// result is the first failing test's code, accepted when every test
// passed. The score is the passed share of the total weight, rounded down,
// so a failed test of some weight always costs a point (with a total
// weight of 0: 100 when all passed, else 0); a judge error scores 0.
// Time and memory are the largest measured by any test.
SubmissionVerdict decide(const QList<int>& weights, const QList<TestResult>& judged);

} // namespace Verdict

#endif // JUDGED_VERDICT_H
