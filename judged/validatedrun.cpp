/*
 * Judges one test whose validator takes part in the run, either talking to the program over pipes
 * (interactive) or checking each pass's output after it (multi-pass). judge() loops over passes,
 * running each through runInteractive() or runSeparately(), keeping the program's largest time and
 * memory across passes and letting Verdict turn the two runs into a code. A pass ends the test
 * unless the validator left feedback/nextpass.in, which takeNextPassInput() moves out of the
 * feedback directory to become the next pass's input, up to the manifest's pass count. Both
 * sandboxes are TestRunner's, held here by reference.
 */
#include "validatedrun.h"

#include "resultcode.h"
#include "safefile.h"
#include "sandboxlayout.h"
#include "testrunner.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

// The validator gets 1 GiB of memory (the limit is in KB) and 1 MiB of output; a next pass's input
// may be up to 1 GiB, and at most 4096 bytes of each message file are read back.
constexpr quint64 validatorMemoryKB = quint64(1) << 20;
constexpr quint64 validatorOutputBytes = quint64(1) << 20;
constexpr qint64 passInputCap = qint64(1) << 30;
constexpr int messageCap = 4096;

const QString feedbackName = QStringLiteral("feedback");
const QString nextPassName = QStringLiteral("feedback/nextpass.in");
const QString passInputName = QStringLiteral("pass.in");
const QString outputName = QStringLiteral("output");

// Both ends of a pipe, closed unless handed over.
struct Pipe
{
    int read = -1;
    int write = -1;
    // O_CLOEXEC keeps both ends from being inherited across exec by other programs the judge
    // starts.
    bool open() { return pipe2(&read, O_CLOEXEC) == 0; }
    ~Pipe()
    {
        // Ends handed over hold -1 and are skipped, so each descriptor is closed once, by either
        // the Pipe or the sandbox.
        for (const int fd : {read, write}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
};

// Gives the descriptor away: the sandbox closes it.
int handOver(int* fd)
{
    const int given = *fd;
    *fd = -1;
    return given;
}

} // namespace

ValidatedRun::ValidatedRun(const TestSetup& setup, const CheckerProgram& validator,
                           Sandbox& programBox, Sandbox& validatorBox)
    : m_setup(setup),
      m_validator(validator),
      m_programBox(programBox),
      m_validatorBox(validatorBox)
{
}

Verdict::TestResult ValidatedRun::judge(const TestCase& test)
{
    Verdict::TestResult result;
    const CheckerSpec& spec = m_setup.version.manifest.checker;
    // The program starts on the test's input and the validator with an empty input path; both
    // change after each pass that asks for another.
    QString programInput = m_setup.version.inputPath(test.name);
    QString validatorInput; // the test's own
    // The validator's scratch is cleared and its feedback directory made once per test, not per
    // pass, so feedback files stay across passes except nextpass.in, which is moved away.
    if (!m_validatorBox.clearScratch(&result.message)
        || !m_validatorBox.makeScratchDir(feedbackName, &result.message)) {
        result.code = ResultCode::DataError;
        return result;
    }
    for (int pass = 1;; ++pass) {
        Pass run;
        QString error;
        const bool ran = spec.interactive ? runInteractive(test, validatorInput, &run, &error)
                                          : runSeparately(test, programInput, &run, &error);
        if (!ran) {
            result.code = ResultCode::DataError;
            result.message = QStringLiteral("test %1: %2").arg(test.name, error);
            return result;
        }
        // Time and memory are the largest over the passes, not their sum: passes of 300 ms and 500
        // ms report 500 ms.
        result.timeMs = std::max(result.timeMs, run.program.timeMs);
        result.memoryBytes = std::max(result.memoryBytes, run.program.peakMemoryBytes);
        bool ok = false;
        // Only whether nextpass.in can be read matters here, so nothing of it is read (cap 0); ok
        // is what passOutcome gets.
        m_validatorBox.readScratchFile(nextPassName, 0, &ok);
        // The validator's result is passed only when it ran; validatorFirst tells passOutcome
        // which side finished first.
        const Verdict::PassOutcome outcome = Verdict::passOutcome(
            run.program, run.validatorRan ? &run.validator : nullptr, run.validatorFirst, ok);
        result.code = outcome.code;
        result.message = validatorSaid();
        // A judge-side failure names the test, the pass and both runs, then adds what the
        // validator said after a newline; e.g. "test 3, pass 2: the program exit status 0, the
        // validator crashed.".
        if (outcome.code == ResultCode::DataError)
            result.message = QStringLiteral("test %1, pass %2: the program %3, the validator %4.%5")
                                 .arg(test.name)
                                 .arg(pass)
                                 .arg(TestRunner::describe(run.program),
                                      run.validatorRan ? TestRunner::describe(run.validator)
                                                       : QStringLiteral("did not run"),
                                      result.message.isEmpty() ? QString() : "\n" + result.message);
        if (!outcome.anotherPass)
            return result;
        // With passes set to 2, a request for a third pass after pass 2 is a wrong answer, not a
        // judge error.
        if (pass >= spec.passes) {
            result.code = ResultCode::WrongAnswer;
            result.message = QStringLiteral("The validator asked for pass %1 of at most %2.")
                                 .arg(pass + 1)
                                 .arg(spec.passes);
            return result;
        }
        if (!takeNextPassInput(pass, &programInput, &validatorInput, &error)) {
            result.code = ResultCode::DataError;
            result.message = QStringLiteral("test %1: %2").arg(test.name, error);
            return result;
        }
    }
}

bool ValidatedRun::runInteractive(const TestCase& test, const QString& validatorInput, Pass* pass,
                                  QString* error)
{
    // The validator writes into toProgram, which is the program's standard input, and reads
    // fromProgram, which is the program's standard output.
    Pipe toProgram;
    Pipe fromProgram;
    SandboxRun validator;
    if (!m_programBox.clearScratch(error) || !toProgram.open() || !fromProgram.open()
        || !validatorRun(test, validatorInput, true, &validator, error))
        return error->isEmpty() ? (*error = QStringLiteral("cannot make pipes"), false) : false;
    SandboxRun program = TestRunner::programRun(m_setup);
    program.stdinFd = handOver(&toProgram.read);
    program.stdoutFd = handOver(&fromProgram.write);
    validator.stdinFd = handOver(&fromProgram.read);
    validator.stdoutFd = handOver(&toProgram.write);

    // Which ends first decides when both fail (a rejection before a crash).
    QElapsedTimer clock;
    clock.start();
    qint64 validatorEnd = 0;
    // Both programs must run at once to talk, so the validator runs on a thread of its own while
    // this one runs the program; the lambda captures by reference and join() comes before any of
    // it is read.
    std::thread beside([&] {
        pass->validator = m_validatorBox.run(validator);
        validatorEnd = clock.nsecsElapsed();
    });
    pass->program = m_programBox.run(program);
    // programEnd and validatorEnd record when each run() call returned, on one clock.
    const qint64 programEnd = clock.nsecsElapsed();
    beside.join();
    pass->validatorRan = true;
    // The runs' own accounts say when each program ended; the order in
    // which the reports came back only stands in when one has none.
    // A program killed by SIGPIPE wrote to a validator that had stopped
    // reading: the validator was done first, whichever exit the clocks saw
    // first (it closes its input before its process has ended).
    const qint64 validatorAt = pass->validator.endedAtNs;
    const qint64 programAt = pass->program.endedAtNs;
    const bool programWroteToNobody =
        pass->program.status == SandboxResult::Crashed && pass->program.signal == SIGPIPE;
    // True on a program killed by SIGPIPE; otherwise by the sandbox's endedAtNs when both are set
    // (a negative value means none), else by the return times. E.g. endedAtNs of 5000000 for the
    // validator and 7000000 for the program gives true.
    pass->validatorFirst = programWroteToNobody
                           || (validatorAt >= 0 && programAt >= 0 ? validatorAt < programAt
                                                                  : validatorEnd < programEnd);
    return true;
}

bool ValidatedRun::runSeparately(const TestCase& test, const QString& programInput, Pass* pass,
                                 QString* error)
{
    if (!m_programBox.clearScratch(error))
        return false;
    SandboxRun program = TestRunner::programRun(m_setup);
    program.stdinFile = programInput;
    program.stdoutPath = SandboxLayout::inBox(outputName);
    const quint64 cap =
        TestRunner::outputCap(QFileInfo(m_setup.version.answerPath(test.name)).size());
    program.limits.outputLimitBytes = cap;
    pass->program = m_programBox.run(program);
    // A run that needs no check ends the pass without the validator, and validatorRan is not set.
    if (!Verdict::needsCheck(pass->program))
        return true;
    bool ok = false;
    bool complete = false;
    const QByteArray output = m_programBox.readScratchFile(outputName, qint64(cap), &ok, &complete);
    if (!ok || !complete) {
        // No output that could be read whole: the program's fault.
        pass->program.status = SandboxResult::OutputLimitExceeded;
        return true;
    }
    SandboxRun validator;
    // The output is copied to outputDir for the validator, which in this mode reads it on its
    // standard input; its input path is left empty.
    if (!SafeFile::write(m_setup.outputDir + QLatin1Char('/') + outputName, output, 0644, error)
        || !validatorRun(test, QString(), false, &validator, error))
        return false;
    pass->validator = m_validatorBox.run(validator);
    pass->validatorRan = true;
    return true;
}

bool ValidatedRun::validatorRun(const TestCase& test, const QString& input, bool interactive,
                                SandboxRun* run, QString* error) const
{
    CheckerProgram::Arguments arguments;
    arguments.feedbackDir = SandboxLayout::inBox(feedbackName);
    arguments.testFlags = test.flags;
    arguments.inputPath = input;
    // An interactive validator gets the program's output over the pipe, so only a multi-pass one
    // is told it arrives on standard input, and only it gets validator.out, since an interactive
    // one's standard output is the pipe.
    arguments.outputOnStandardInput = !interactive;
    if (!m_validator.runFor(test.name, arguments, run, error))
        return false;
    if (!interactive)
        run->stdoutPath = SandboxLayout::inBox(QStringLiteral("validator.out"));
    run->stderrPath = SandboxLayout::inBox(QStringLiteral("validator.err"));
    // The validator's time is at least twice the program's; e.g. a 1000 ms program gives the
    // validator 10000 ms.
    run->limits.timeLimitMs = m_setup.checkerTimeLimitMs();
    run->limits.memoryLimitKB = validatorMemoryKB;
    run->limits.outputLimitBytes = validatorOutputBytes;
    run->limits.maxProcesses = CompilerInfo::defaultProcesses;
    // A program that stops reading must not kill the validator that writes
    // to it: the write fails, and the validator decides.
    run->ignoreBrokenPipe = true;
    return true;
}

// nextpass.in leaves the feedback directory (so that a pass without one is
// the last) and becomes the next pass's input: the program's in a
// multi-pass run, the validator's input file in an interactive one.
bool ValidatedRun::takeNextPassInput(int pass, QString* programInput, QString* validatorInput,
                                     QString* error)
{
    bool ok = false;
    bool complete = false;
    // Read with a 1 GiB cap; an unreadable or larger file becomes a DataError in judge(), naming
    // the pass.
    const QByteArray next =
        m_validatorBox.readScratchFile(nextPassName, passInputCap, &ok, &complete);
    if (!ok || !complete) {
        *error = QStringLiteral("nextpass.in of pass %1 cannot be read whole").arg(pass);
        return false;
    }
    *programInput = m_setup.outputDir + QStringLiteral("/nextpass.in");
    *validatorInput = SandboxLayout::inBox(passInputName);
    // Removal comes first, so a pass that writes no new nextpass.in is the last; the steps stop at
    // the first failure.
    return m_validatorBox.removeScratchFile(nextPassName, error)
           && SafeFile::write(*programInput, next, 0644, error)
           && m_validatorBox.writeScratchFile(passInputName, next, false, error);
}

QString ValidatedRun::validatorSaid() const
{
    QString text;
    // Read in the same order as the checker's messages, each under its name, but with no newline
    // before the first part.
    for (const QString& name : {QStringLiteral("feedback/judgemessage.txt"),
                                QStringLiteral("validator.err"), QStringLiteral("validator.out")}) {
        bool ok = false;
        const QString said =
            QString::fromUtf8(m_validatorBox.readScratchFile(name, messageCap, &ok)).trimmed();
        if (!said.isEmpty())
            text += QStringLiteral("%1%2:\n%3").arg(text.isEmpty() ? "" : "\n", name, said);
    }
    return text;
}
