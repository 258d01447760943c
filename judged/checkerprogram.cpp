/*
 * Prepares and runs a problem's checker. resolve decides, from the checker's language and the
 * compiler list, whether its file runs as it is, is compiled or is interpreted. build compiles it
 * into the staged test data version when needed, and runFor assembles the command line of one
 * sandboxed run. build and runFor each call resolve themselves and reach the same choice from the
 * same stored spec and compilers. The built-in comparisons Lines and Tokens are no programs: build
 * does nothing for them and runFor refuses them.
 */
#include "checkerprogram.h"

#include "compilecommand.h"
#include "programbuilder.h"
#include "sandboxlayout.h"
#include "worktree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

const QString programName = QStringLiteral("checker");
constexpr int checkerCompileLimitMs = 30000;

// Names are trimmed and lower-cased, so " C++ " matches; an unknown language yields no extensions,
// and resolve then finds no compiler.
QStringList extensionsOf(const QString& language)
{
    const QString name = language.trimmed().toLower();
    if (name == QLatin1String("c"))
        return {QStringLiteral("c")};
    if (name == QLatin1String("c++") || name == QLatin1String("cpp") || name == QLatin1String("cc")
        || name == QLatin1String("cxx"))
        return {QStringLiteral("cpp"), QStringLiteral("cc"), QStringLiteral("cxx"),
                QStringLiteral("c++")};
    if (name == QLatin1String("python3") || name == QLatin1String("python")
        || name == QLatin1String("py"))
        return {QStringLiteral("py")};
    return {};
}

QString problemPath(const QString& relative)
{
    return SandboxLayout::problem + QLatin1Char('/') + relative;
}

QString compiledProgramInSandbox()
{
    return SandboxLayout::problem + QStringLiteral("/checker-program/") + programName;
}

} // namespace

CheckerProgram::CheckerProgram(const CheckerSpec& spec, const QList<CompilerInfo>& compilers)
    : m_spec(spec),
      m_compilers(compilers)
{
}

bool CheckerProgram::isProgram() const
{
    // Every kind but the two built-in comparisons counts as a program.
    return m_spec.kind != CheckerSpec::Lines && m_spec.kind != CheckerSpec::Tokens;
}

QString CheckerProgram::sourceInSandbox() const
{
    return problemPath(m_spec.source);
}

bool CheckerProgram::resolve(Form* form, CompilerInfo* compiler, QString* error) const
{
    // No language: the file is run directly, with no compiler involved.
    if (m_spec.language.isEmpty()) {
        *form = Form::Ready;
        return true;
    }
    const QStringList extensions = extensionsOf(m_spec.language);
    // The first entry in list order wins, and it needs both a fitting extension and a type of
    // Compiled or Interpreted.
    for (const CompilerInfo& candidate : m_compilers) {
        if (!extensions.contains(candidate.sourceExtension.trimmed().toLower()))
            continue;
        if (candidate.type != CompilerInfo::Compiled && candidate.type != CompilerInfo::Interpreted)
            continue;
        *compiler = candidate;
        *form = candidate.type == CompilerInfo::Compiled ? Form::Compiled : Form::Interpreted;
        return true;
    }
    *error =
        QStringLiteral("no compiler entry fits the checker's language \"%1\"").arg(m_spec.language);
    return false;
}

bool CheckerProgram::build(const TestDataCache::Version& staged, const QString& scratchDir,
                           bool isolated, QString* error) const
{
    if (!isProgram())
        return true;
    Form form = Form::Ready;
    CompilerInfo compiler;
    if (!resolve(&form, &compiler, error))
        return false;
    // The host path in the staged copy, checked before any compiling is attempted.
    const QString source = staged.directory + QLatin1Char('/') + m_spec.source;
    if (!QFileInfo(source).isFile()) {
        *error = QStringLiteral("the checker's file %1 is missing").arg(m_spec.source);
        return false;
    }
    // A ready program needs only its execute bits; 0755 lets the sandbox's user run it.
    if (form == Form::Ready)
        return ::chmod(QFile::encodeName(source).constData(), 0755) == 0;
    // An interpreted checker is run from its source by runFor, so nothing is built.
    if (form == Form::Interpreted)
        return true;

    // Emptied and made again so that an earlier build leaves nothing behind, and removed after the
    // build whatever its outcome.
    WorkTree::remove(scratchDir);
    QDir().mkpath(scratchDir);
    ProgramBuilder::Job job;
    // The compiler reads the source at its sandbox path and writes "checker" into the sandbox's
    // box directory; target is where ProgramBuilder::build is asked to put the result.
    job.command = CompileCommand::compileCommand(
        compiler,
        {sourceInSandbox(), SandboxLayout::inBox(programName), SandboxLayout::box, programName});
    job.outputName = programName;
    job.scratchDir = scratchDir;
    job.binds = {{staged.checkerDir(), SandboxLayout::problem + QStringLiteral("/checker"), false}};
    job.isolated = isolated;
    job.timeLimitMs = checkerCompileLimitMs;
    QDir().mkpath(staged.checkerProgramDir());
    // runFor names the compiled program through compiledProgramInSandbox, so this host path and
    // that sandbox path must lead to the same file.
    const QString target = staged.checkerProgramDir() + QLatin1Char('/') + programName;
    const ProgramBuilder::Outcome outcome = ProgramBuilder::build(job, target);
    WorkTree::remove(scratchDir);
    if (outcome.kind != ProgramBuilder::Outcome::Built) {
        *error = QStringLiteral("the checker does not compile:\n") + outcome.message;
        return false;
    }
    return ::chmod(QFile::encodeName(target).constData(), 0755) == 0;
}

QList<SandboxBind> CheckerProgram::binds(const TestDataCache::Version& version,
                                         const QString& outputDir)
{
    // The whole version appears at SandboxLayout::problem and the output directory at
    // SandboxLayout::output, so the paths runFor builds resolve inside the sandbox.
    return {{version.directory, SandboxLayout::problem, false},
            {outputDir, SandboxLayout::output, false}};
}

bool CheckerProgram::runFor(const QString& testName, const Arguments& arguments, SandboxRun* run,
                            QString* error) const
{
    Form form = Form::Ready;
    CompilerInfo compiler;
    if (!resolve(&form, &compiler, error))
        return false;
    QStringList argv;
    // The command starts with the program: the source itself when ready, the compiled file, or for
    // an interpreted checker the interpreter command with the source and an empty output path.
    if (form == Form::Ready)
        argv = QStringList{sourceInSandbox()};
    else if (form == Form::Compiled)
        argv = QStringList{compiledProgramInSandbox()};
    else
        argv = CompileCommand::compileCommand(
            compiler, {sourceInSandbox(), QString(), SandboxLayout::box, programName});

    // An explicit inputPath replaces the test's input; for test "3" the default is inputs/3.in
    // under the problem view.
    const QString input =
        arguments.inputPath.isEmpty()
            ? problemPath(QStringLiteral("inputs/") + testName + QStringLiteral(".in"))
            : arguments.inputPath;
    // Non-empty test flags replace the checker's flags outright, and only the ICPC validator
    // receives either.
    const QStringList flags = arguments.testFlags.isEmpty() ? m_spec.flags : arguments.testFlags;
    const QString answer =
        problemPath(QStringLiteral("answers/") + testName + QStringLiteral(".ans"));
    const QString output = SandboxLayout::output + QStringLiteral("/output");
    switch (m_spec.kind) {
    case CheckerSpec::FpsSpecialJudge:
        argv << input << answer << output;
        break;
    case CheckerSpec::IcpcValidator:
        // The feedback directory goes with a trailing slash; when the validator takes part in the
        // run, stdinPath is left as the caller set it.
        argv << input << answer << arguments.feedbackDir + QLatin1Char('/') << flags;
        if (arguments.outputOnStandardInput)
            run->stdinPath = output;
        break;
    case CheckerSpec::Testlib:
        argv << input << output << answer;
        break;
    case CheckerSpec::Lines:
    case CheckerSpec::Tokens:
        *error = QStringLiteral("the built-in comparisons run no checker");
        return false;
    }
    run->argv = argv;
    return true;
}
