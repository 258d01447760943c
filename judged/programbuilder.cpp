/*
 * Compiles a job in a fresh Sandbox. build sets it up from the job, saves the source, runs the
 * command under the compiler limits with both streams sent to scratch files, and hands the result
 * to finish. finish sorts the result into Built, CompileError or JudgeError, and copies the
 * produced output out of the sandbox when the job names one.
 */
#include "programbuilder.h"

#include "sandboxlayout.h"

namespace {

// Room for the compiler's temporary files beside the program.
constexpr quint64 compileScratchBytes = quint64(256) << 20;

const QString outName = QStringLiteral("compile.out");
const QString errName = QStringLiteral("compile.err");

// The compiler's two streams, standard output first, together capped.
QString compilerMessage(const Sandbox& sandbox)
{
    // Each stream gets whatever room the earlier one left. With the 64 KB cap and 60 KB of
    // standard output, at most 4 KB of errors are read.
    QByteArray message;
    bool truncated = false;
    for (const QString& name : {outName, errName}) {
        const qint64 room = ProgramBuilder::messageCap - message.size();
        bool ok = false;
        bool complete = true;
        message += sandbox.readScratchFile(name, room, &ok, &complete);
        truncated = truncated || (ok && !complete);
    }
    QString text = QString::fromUtf8(message);
    if (truncated)
        text +=
            QStringLiteral("\n[compiler output cut at %1 bytes]").arg(ProgramBuilder::messageCap);
    return text;
}

ProgramBuilder::Outcome outcome(ProgramBuilder::Outcome::Kind kind, const QString& message)
{
    ProgramBuilder::Outcome result;
    result.kind = kind;
    result.message = message;
    return result;
}

} // namespace

ProgramBuilder::Outcome ProgramBuilder::build(const Job& job, const QString& hostOutputPath)
{
    SandboxConfig config;
    config.scratchDir = job.scratchDir;
    config.binds = job.binds;
    config.isolated = job.isolated;
    config.scratchLimitBytes = compileScratchBytes;
    config.runCgroupParent = job.runCgroupParent;
    Sandbox sandbox(config);
    QString error;
    // A job without a sourceName saves nothing; the command works on what the scratch or the binds
    // already hold.
    if (!sandbox.open(&error)
        || (!job.sourceName.isEmpty()
            && !sandbox.writeScratchFile(job.sourceName, job.source, false, &error)))
        return outcome(Outcome::JudgeError, QStringLiteral("cannot set up the sandbox: ") + error);

    SandboxRun run;
    run.argv = job.command;
    run.stdoutPath = SandboxLayout::inBox(outName);
    run.stderrPath = SandboxLayout::inBox(errName);
    // Several processes (driver, compiler proper, assembler, linker), much
    // memory for heavy templates, every file capped.
    run.limits = SandboxLimits::forCompiler();
    // Only the time limit comes from the job; the memory limit stays at the compiler default,
    // which stopReason quotes.
    run.limits.timeLimitMs = job.timeLimitMs;
    const SandboxResult result = sandbox.run(run);

    return finish(sandbox, result, job, hostOutputPath);
}

// Why a compiler that hit a limit was stopped; empty when it was not.
QString ProgramBuilder::stopReason(const SandboxResult& result, const Job& job)
{
    switch (result.status) {
    case SandboxResult::TimeLimitExceeded:
        return QStringLiteral("Compilation stopped: it took longer than %1 s of CPU time.")
            .arg(job.timeLimitMs / 1000);
    case SandboxResult::MemoryLimitExceeded:
        return QStringLiteral("Compilation stopped: it needed more than %1 MB of memory.")
            .arg(SandboxLimits::forCompiler().memoryLimitKB / 1024);
    case SandboxResult::OutputLimitExceeded:
        return QStringLiteral("Compilation stopped: it wrote too much.");
    case SandboxResult::Crashed:
    case SandboxResult::Finished:
    case SandboxResult::Failed:
        break;
    }
    return QString();
}

ProgramBuilder::Outcome ProgramBuilder::finish(const Sandbox& sandbox, const SandboxResult& result,
                                               const Job& job, const QString& hostOutputPath)
{
    // Failed means the sandbox could not run the compiler, so it is the judge's error and no
    // message is read.
    if (result.status == SandboxResult::Failed)
        return outcome(Outcome::JudgeError,
                       QStringLiteral("cannot run the compiler: ") + result.error);
    QString message = compilerMessage(sandbox);
    const QString stopped = stopReason(result, job);
    // A limit hit is a compile error, with whatever the compiler wrote kept ahead of the reason.
    if (!stopped.isEmpty())
        return outcome(Outcome::CompileError, message + QLatin1Char('\n') + stopped);
    // With no compiler output at all, the exit code is the only explanation given.
    if (result.status != SandboxResult::Finished || result.exitCode != 0) {
        if (message.isEmpty())
            message =
                QStringLiteral("The compiler ended abnormally (status %1).").arg(result.exitCode);
        return outcome(Outcome::CompileError, message);
    }
    // A check keeps nothing, so a clean exit is enough.
    if (job.outputName.isEmpty())
        return outcome(Outcome::Built, message);
    // No program at all (or a link instead of one) is the compiler's fault.
    if (!sandbox.holdsScratchEntry(job.outputName))
        return outcome(Outcome::CompileError,
                       message + QStringLiteral("\nThe compiler produced no program."));
    QString error;
    // The copy is capped at the compiler's output limit; a failed copy is the judge's error, not
    // the contestant's.
    if (!sandbox.exportScratchTree(job.outputName, hostOutputPath,
                                   qint64(SandboxLimits::forCompiler().outputLimitBytes), &error))
        return outcome(Outcome::JudgeError,
                       QStringLiteral("cannot keep the compiled program: ") + error);
    return outcome(Outcome::Built, message);
}
