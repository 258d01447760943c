/*
 * Runs a submission's program on one test at a time and turns the run into a result. open() parses
 * the problem's token options, sizes the program's scratch for the largest output cap over all
 * tests and opens the program sandbox, plus a checker sandbox when the checker is a program.
 * judge() hands a test with a validator that takes part to ValidatedRun; otherwise it clears the
 * scratch, runs the program with the input as standard input and its output into the scratch, and
 * checkOutput() either compares that output with the answer on the host or copies it to outputDir
 * for the checker program. open() must succeed before judge(), which uses the sandboxes unchecked.
 */
#include "testrunner.h"

#include "resultcode.h"
#include "safefile.h"
#include "sandboxlayout.h"
#include "validatedrun.h"

#include <QFileInfo>

#include <algorithm>

namespace {

constexpr quint64 mebibyte = quint64(1) << 20;
// Output caps lie between 64 MiB and 1 GiB whatever the answer's size.
constexpr quint64 minimumOutputCap = 64 * mebibyte;
constexpr quint64 maximumOutputCap = 1024 * mebibyte;
// Room in a program's scratch beside its output, for files it writes.
constexpr quint64 scratchRoom = 64 * mebibyte;

// The checker gets at least 10 s (more for slow programs, see checkerTimeLimitMs), 1 GiB of memory
// (the limit is in KB) and 1 MiB of output, and at most 4096 bytes of each message file are read
// back.
constexpr int checkerTimeLimitMs = 10000;
constexpr quint64 checkerMemoryKB = quint64(1) << 20;
constexpr quint64 checkerOutputBytes = mebibyte;
constexpr int checkerMessageCap = 4096;

const QString outputName = QStringLiteral("output");
const QString feedbackName = QStringLiteral("feedback");
const QString checkerOut = QStringLiteral("checker.out");
const QString checkerErr = QStringLiteral("checker.err");
const QString judgeMessage = QStringLiteral("feedback/judgemessage.txt");

QString readMessage(const Sandbox& sandbox, const QString& name)
{
    // ok is not consulted: whatever bytes come back are the message, and none means no message.
    bool ok = false;
    return QString::fromUtf8(sandbox.readScratchFile(name, checkerMessageCap, &ok)).trimmed();
}

} // namespace

int TestSetup::checkerTimeLimitMs() const
{
    // The larger of 10000 ms and twice the program's limit: a 3000 ms program gives its checker
    // 10000 ms, an 8000 ms program 16000 ms.
    return std::max(::checkerTimeLimitMs, 2 * timeLimitMs);
}

TestRunner::TestRunner(const Setup& setup)
    : m_setup(setup),
      m_checker(setup.version.manifest.checker, setup.compilers)
{
}

TestRunner::~TestRunner()
{
    // What the programs left goes with the sandboxes, removed the careful
    // way (it may hold links, pipes and directories without permissions).
    if (m_programBox)
        m_programBox->clearScratch(nullptr);
    if (m_checkerBox)
        m_checkerBox->clearScratch(nullptr);
}

quint64 TestRunner::outputCap(qint64 answerBytes)
{
    // Twice the answer plus 1 MiB, clamped to the range above: a 10 MiB answer gives max(64, 21) =
    // 64 MiB, a 100 MiB answer 201 MiB, a 600 MiB answer 1024 MiB. A negative size counts as zero.
    const quint64 generous = 2 * quint64(std::max<qint64>(answerBytes, 0)) + mebibyte;
    return std::min(std::max(minimumOutputCap, generous), maximumOutputCap);
}

SandboxRun TestRunner::programRun(const Setup& setup)
{
    // Only the command and the limits are set; callers add the input, the output and the output
    // cap for each test.
    SandboxRun run;
    run.argv = setup.command;
    run.limits.timeLimitMs = setup.timeLimitMs;
    run.limits.memoryLimitKB = setup.memoryLimitKB;
    run.limits.maxProcesses = setup.maxProcesses;
    return run;
}

QString TestRunner::describe(const SandboxResult& run)
{
    switch (run.status) {
    case SandboxResult::Finished:
        return QStringLiteral("exit status %1").arg(run.exitCode);
    case SandboxResult::TimeLimitExceeded:
        return QStringLiteral("time limit exceeded");
    case SandboxResult::MemoryLimitExceeded:
        return QStringLiteral("memory limit exceeded");
    case SandboxResult::Crashed:
        return QStringLiteral("crashed");
    case SandboxResult::OutputLimitExceeded:
        return QStringLiteral("output limit exceeded");
    case SandboxResult::Failed:
        // Failed breaks out of the switch, so it and any status the switch does not name end in
        // the sandbox-failure text with the run's error.
        break;
    }
    return QStringLiteral("the sandbox failed: ") + run.error;
}

bool TestRunner::open(QString* error)
{
    const CheckerSpec& spec = m_setup.version.manifest.checker;
    // Checker flags of the Tokens kind are parsed once here, so a bad flag string fails open()
    // instead of every test.
    if (spec.kind == CheckerSpec::Tokens
        && !OutputComparison::TokenOptions::parse(spec.flags, &m_tokenOptions, error))
        return false;
    // The scratch must hold the largest output any test allows plus scratchRoom; e.g. answers of
    // 10 MiB and 100 MiB give 201 MiB + 64 MiB = 265 MiB.
    quint64 largestCap = minimumOutputCap;
    for (const TestCase& test : m_setup.version.manifest.tests)
        largestCap = std::max(largestCap,
                              outputCap(QFileInfo(m_setup.version.answerPath(test.name)).size()));

    // The program sees itself and its scratch: the tests' inputs are handed
    // over one at a time, their answers never.
    SandboxConfig program;
    program.scratchDir = m_setup.runDir;
    program.binds = {{m_setup.programDir, SandboxLayout::program, false}};
    program.scratchLimitBytes = largestCap + scratchRoom;
    program.isolated = m_setup.isolated;
    program.runCgroupParent = m_setup.runCgroupParent;
    m_programBox = std::make_unique<Sandbox>(program);
    if (!m_programBox->open(error))
        return false;
    // Without a checker program no second sandbox is opened, and m_checkerBox stays null.
    if (!m_checker.isProgram())
        return true;
    SandboxConfig checker;
    checker.scratchDir = m_setup.checkDir;
    checker.binds = CheckerProgram::binds(m_setup.version, m_setup.outputDir);
    checker.isolated = m_setup.isolated;
    checker.runCgroupParent = m_setup.runCgroupParent;
    m_checkerBox = std::make_unique<Sandbox>(checker);
    return m_checkerBox->open(error);
}

Verdict::TestResult TestRunner::judge(const TestCase& test)
{
    // A validator that takes part judges the test through ValidatedRun, which borrows both
    // sandboxes and the checker program.
    if (m_setup.version.manifest.checker.takesPart())
        return ValidatedRun(m_setup, m_checker, *m_programBox, *m_checkerBox).judge(test);
    Verdict::TestResult result;
    // Clearing removes the previous test's files first; a failure to clear is the judge's fault,
    // hence DataError.
    if (!m_programBox->clearScratch(&result.message)) {
        result.code = ResultCode::DataError;
        return result;
    }
    // Each test's cap comes from its own answer's size, so it never exceeds the largest cap that
    // open() sized the scratch for.
    const quint64 cap = outputCap(QFileInfo(m_setup.version.answerPath(test.name)).size());
    SandboxRun run = programRun(m_setup);
    run.stdinFile = m_setup.version.inputPath(test.name);
    run.stdoutPath = SandboxLayout::inBox(outputName);
    run.limits.outputLimitBytes = cap;
    const SandboxResult measured = m_programBox->run(run);

    Verdict::Check check = Verdict::Check::Accepted;
    // Output is checked only for runs Verdict says need it; otherwise the check stays Accepted and
    // testCode combines that with the run.
    if (Verdict::needsCheck(measured))
        check = checkOutput(test, cap, &result.message);
    result.code = Verdict::testCode(measured, check);
    result.timeMs = measured.timeMs;
    result.memoryBytes = measured.peakMemoryBytes;
    // A sandbox failure replaces any check message with what went wrong in the sandbox.
    if (measured.status == SandboxResult::Failed)
        result.message = QStringLiteral("test %1: %2").arg(test.name, describe(measured));
    return result;
}

Verdict::Check TestRunner::checkOutput(const TestCase& test, quint64 outputCap, QString* message)
{
    if (m_checker.isProgram())
        return runChecker(test, outputCap, message);
    return compare(test, outputCap, message);
}

Verdict::Check TestRunner::compare(const TestCase& test, quint64 outputCap, QString* message)
{
    QByteArray answer;
    QString error;
    // The answer is read up to 1 GiB, the largest output cap; a failed read is the judge's error,
    // with the test's name.
    if (!SafeFile::readRegular(m_setup.version.answerPath(test.name), qint64(maximumOutputCap),
                               &answer, &error)) {
        *message = QStringLiteral("test %1: %2").arg(test.name, error);
        return Verdict::Check::JudgeError;
    }
    // A test group with flags of its own compares with those.
    OutputComparison::TokenOptions options = m_tokenOptions;
    // Per-test flags are parsed into a copy of the problem-wide options, leaving m_tokenOptions as
    // it is for later tests.
    if (!test.flags.isEmpty()
        && !OutputComparison::TokenOptions::parse(test.flags, &options, &error)) {
        *message = QStringLiteral("test %1: %2").arg(test.name, error);
        return Verdict::Check::JudgeError;
    }
    QByteArray output;
    // An output that cannot be read whole within the cap is a wrong answer, not a judge error.
    if (!readOutput(outputCap, &output))
        return Verdict::Check::WrongAnswer;
    const CheckerSpec::Kind kind = m_setup.version.manifest.checker.kind;
    // The Tokens kind compares token by token with the options; any other kind is compared line by
    // line.
    const OutputComparison::Outcome outcome =
        kind == CheckerSpec::Tokens ? OutputComparison::compareTokens(output, answer, options)
                                    : OutputComparison::compareLines(output, answer);
    return Verdict::fromComparison(outcome);
}

bool TestRunner::readOutput(quint64 outputCap, QByteArray* output) const
{
    // A program may delete its output or swap it for a link or a pipe: no
    // output that could be the answer. The sandbox never follows such a
    // thing, and never reads past the cap.
    bool ok = false;
    bool complete = false;
    *output = m_programBox->readScratchFile(outputName, qint64(outputCap), &ok, &complete);
    // Both flags must hold: ok for a successful read, complete for the whole file fitting within
    // the cap.
    return ok && complete;
}

Verdict::Check TestRunner::runChecker(const TestCase& test, quint64 outputCap, QString* message)
{
    // The output moves out of the program's reach into the checker's view.
    QByteArray output;
    if (!readOutput(outputCap, &output))
        return Verdict::Check::WrongAnswer;
    // The output is copied to outputDir, which the checker's binds show it; then its scratch is
    // emptied and a fresh feedback directory made. Any failure here is the judge's.
    if (!SafeFile::write(m_setup.outputDir + QLatin1Char('/') + outputName, output, 0644, message)
        || !m_checkerBox->clearScratch(message)
        || !m_checkerBox->makeScratchDir(feedbackName, message))
        return Verdict::Check::JudgeError;

    SandboxRun run;
    CheckerProgram::Arguments arguments;
    arguments.feedbackDir = SandboxLayout::inBox(feedbackName);
    arguments.testFlags = test.flags;
    // runFor fills in the checker's command for this test; the streams and limits are set after
    // it.
    if (!m_checker.runFor(test.name, arguments, &run, message))
        return Verdict::Check::JudgeError;
    run.stdoutPath = SandboxLayout::inBox(checkerOut);
    run.stderrPath = SandboxLayout::inBox(checkerErr);
    run.limits.timeLimitMs = m_setup.checkerTimeLimitMs();
    run.limits.memoryLimitKB = checkerMemoryKB;
    run.limits.outputLimitBytes = checkerOutputBytes;
    run.limits.maxProcesses = CompilerInfo::defaultProcesses;
    const SandboxResult checked = m_checkerBox->run(run);
    const Verdict::Check check =
        Verdict::checkerOutcome(m_setup.version.manifest.checker.kind, checked);
    *message =
        check == Verdict::Check::JudgeError
            ? QStringLiteral("The checker failed on test %1: %2.").arg(test.name, describe(checked))
                  + checkerSaid()
            : checkerSaid().trimmed();
    return check;
}

// Everything the checker said: its feedback, its errors and its output.
QString TestRunner::checkerSaid() const
{
    QString text;
    // Files are read in this order, each under its own name; e.g. a checker that wrote only to its
    // standard error gives "\nchecker.err:\n" followed by its text.
    for (const QString& name : {judgeMessage, checkerErr, checkerOut}) {
        const QString said = readMessage(*m_checkerBox, name);
        if (!said.isEmpty())
            text += QStringLiteral("\n%1:\n%2").arg(name, said);
    }
    return text;
}
