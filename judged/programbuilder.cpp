#include "programbuilder.h"

#include "safefile.h"
#include "sandboxlayout.h"

#include <QFileInfo>

namespace {

// Compilers run several processes (driver, compiler proper, assembler,
// linker) and may take much memory for heavy templates.
constexpr quint64 compileMemoryKB = quint64(2) << 20;
constexpr int compileProcesses = 32;
constexpr quint64 compileOutputBytes = quint64(256) << 20;

const QString outName = QStringLiteral("compile.out");
const QString errName = QStringLiteral("compile.err");

// The compiler's two streams, standard output first, together capped.
QString compilerMessage(const QString& scratchDir)
{
    QByteArray message;
    bool truncated = false;
    for (const QString& name : {outName, errName}) {
        QByteArray part;
        bool partTruncated = false;
        const qint64 room = ProgramBuilder::messageCap - message.size();
        if (room <= 0) {
            truncated = true;
            break;
        }
        if (SafeFile::readHead(scratchDir + QLatin1Char('/') + name, room, &part, &partTruncated,
                               nullptr))
            message += part;
        truncated = truncated || partTruncated;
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
    config.scratchLimitBytes = compileOutputBytes;
    Sandbox sandbox(config);
    QString error;
    if (!sandbox.open(&error))
        return outcome(Outcome::JudgeError, QStringLiteral("cannot set up the sandbox: ") + error);

    SandboxRun run;
    run.argv = CompileCommand::compileCommand(job.compiler, job.paths);
    run.stdoutPath = SandboxLayout::inBox(outName);
    run.stderrPath = SandboxLayout::inBox(errName);
    run.environment = SandboxLayout::environment();
    run.limits.timeLimitMs = job.timeLimitMs;
    run.limits.memoryLimitKB = compileMemoryKB;
    run.limits.outputLimitBytes = compileOutputBytes;
    run.limits.maxProcesses = compileProcesses;
    const SandboxResult result = sandbox.run(run);

    QString message = compilerMessage(job.scratchDir);
    switch (result.status) {
    case SandboxResult::Failed:
        return outcome(Outcome::JudgeError,
                       QStringLiteral("cannot run the compiler: ") + result.error);
    case SandboxResult::TimeLimitExceeded:
        message += QStringLiteral("\nCompilation stopped: it took longer than %1 s.")
                       .arg(job.timeLimitMs / 1000);
        return outcome(Outcome::CompileError, message);
    case SandboxResult::MemoryLimitExceeded:
        message += QStringLiteral("\nCompilation stopped: it needed more than %1 MB of memory.")
                       .arg(compileMemoryKB / 1024);
        return outcome(Outcome::CompileError, message);
    case SandboxResult::OutputLimitExceeded:
        message += QStringLiteral("\nCompilation stopped: it wrote too much.");
        return outcome(Outcome::CompileError, message);
    case SandboxResult::Crashed:
    case SandboxResult::Finished:
        break;
    }
    const QFileInfo program(hostOutputPath);
    if (result.status == SandboxResult::Finished && result.exitCode == 0 && program.isFile()
        && !program.isSymLink())
        return outcome(Outcome::Built, message);
    if (message.isEmpty())
        message = QStringLiteral("The compiler ended with status %1 and produced no program.")
                      .arg(result.exitCode);
    return outcome(Outcome::CompileError, message);
}
