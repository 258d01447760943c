// Theory of operation: how judged judges a submission.
//
// Processes and threads. One judged process runs N workers, each a thread
// with its own database connection (JudgeStore), its own work directory
// and one SubmissionJudge. The main thread (JudgeDaemon) starts them,
// keeps their heartbeat rows in judge_workers fresh every few seconds,
// releases claims whose holder is gone, and on SIGTERM/SIGINT tells the
// workers to stop: a worker in the middle of a submission gives its claim
// back instead of writing a verdict measured while stopping. Several
// judged processes may share one database.
//
// Claim. An idle worker asks for the oldest submission with result 0 every
// 250 ms. Claiming is one transaction: "result = 1 where result = 0" (which
// only one connection can win) and the worker's row naming the submission.
// From then on every write about the submission is conditional on that row
// still naming it, so a worker that lost its claim writes nothing.
//
// Prepare (result 1). Read the submission and its problem; a language that
// is not configured or not offered ends here with 15; a missing problem or
// data blob with 14. The blob's SHA-256 names its unpacked version in the
// cache (TestDataCache); a new version is unpacked and its checker program
// built once, then published by rename for every worker and process.
//
// Compile (result 2). The source is saved as Main.<ext> (a Java source
// under its class's name) in a fresh scratch directory and the compiler
// entry's command runs in a sandbox of its own (ProgramBuilder), once per
// submission; what it produced (a program, a jar, a directory of classes)
// is kept for the runs. Failure ends with 11 and the compiler's output as
// the message. An interpreted language runs its check here instead (a
// syntax check), when its entry has one.
//
// Run (result 3). TestRunner opens the program's sandbox (the program
// read-only, a size-capped scratch) and, for a checker program, the
// checker's. Each test: clear the scratch, hand the test's input over as
// the program's standard input (nothing else of the test data is visible),
// run the program through progrun with the problem's limits (CPU time and
// memory of its whole process tree, the language's process cap), and when
// it ended with status 0 check its output, on the host for the built-in
// comparisons or by the checker in its sandbox. An interactive or
// multi-pass validator takes part in the run itself (ValidatedRun).
// Verdict::testCode turns what was measured into the test's code; in an
// ACM match the first failure stops the run, as does any error of the
// judge itself (14).
//
// Verdict. Verdict::decide gives result, score, time and memory, and one
// transaction writes them with the problem's counters and the message,
// releasing the claim at the same time. A crash before that commit leaves
// the claim behind; the next judged start (or a live judged's periodic
// check) returns it to the queue, so every submission gets exactly one
// final write.
#include "submissionjudge.h"

#include "checkerprogram.h"
#include "compilecommand.h"
#include "programbuilder.h"
#include "resultcode.h"
#include "safefile.h"
#include "sandboxlayout.h"
#include "sourcename.h"
#include "testrunner.h"
#include "worktree.h"

#include <QDir>

namespace {

constexpr int defaultTimeLimitMs = 1000;
constexpr int defaultMemoryLimitMB = 256;

} // namespace

// What is known about the submission being judged.
struct SubmissionJudge::Job
{
    JudgeStore::Submission submission;
    JudgeStore::Problem problem;
    CompilerInfo compiler;
    TestDataCache::Version version;
    JudgeStore::Verdict verdict;
    QString baseName; // "Main", or the Java class

    int memoryLimitMB() const
    {
        return problem.memoryLimitMB > 0 ? problem.memoryLimitMB : defaultMemoryLimitMB;
    }
    CompileCommand::ProgramPaths compilePaths() const
    {
        return {SandboxLayout::inBox(sourceName()), SandboxLayout::inBox(productName()),
                SandboxLayout::box, baseName, memoryLimitMB()};
    }
    CompileCommand::ProgramPaths runPaths() const
    {
        const QString dir = SandboxLayout::program + QLatin1Char('/');
        return {dir + sourceName(), dir + productName(), SandboxLayout::box, baseName,
                memoryLimitMB()};
    }
    QString sourceName() const { return baseName + QLatin1Char('.') + compiler.sourceExtension; }
    QString productName() const { return CompileCommand::productName(compiler, baseName); }
};

SubmissionJudge::SubmissionJudge(const JudgeConfig& config, JudgeStore& store,
                                 const QString& workerName, const QString& workDir,
                                 const std::atomic<bool>& stopping)
    : m_config(config),
      m_store(store),
      m_worker(workerName),
      m_workDir(workDir),
      m_stopping(stopping),
      m_cache(config.problemsDir())
{
}

SubmissionJudge::Outcome SubmissionJudge::judge(qint64 submissionId)
{
    Job job;
    job.verdict.submissionId = submissionId;
    Step step = prepare(job);
    if (step == Step::Next)
        step = compile(job);
    if (step == Step::Next)
        step = runTests(job);
    // A stop request may have reached the programs too (Ctrl+C in a
    // terminal signals the whole process group): what was measured since
    // cannot be trusted, and the next judge starts this one again.
    if (m_stopping && step != Step::Lost)
        step = Step::Released;
    switch (step) {
    case Step::Released:
        return release(job);
    case Step::Lost:
        return Outcome::Lost;
    case Step::Next:
    case Step::Decided:
        break;
    }
    return finish(job);
}

SubmissionJudge::Step SubmissionJudge::prepare(Job& job)
{
    if (!m_store.loadSubmission(job.verdict.submissionId, &job.submission))
        return decide(job, ResultCode::DataError,
                      QStringLiteral("cannot read the submission: ") + m_store.error());
    job.verdict.problemId = job.submission.problemId;
    const Step step = chooseLanguage(job);
    if (step != Step::Next)
        return step;
    QString error;
    if (!resetWorkDirs(&error))
        return decide(job, ResultCode::DataError, error);
    return prepareTestData(job);
}

SubmissionJudge::Step SubmissionJudge::chooseLanguage(Job& job)
{
    const int language = job.submission.language;
    if (language < 0 || language >= m_config.compilers.size())
        return decide(job, ResultCode::Rejected,
                      QStringLiteral("Language %1 is not configured.").arg(language));
    if (!m_config.offeredLanguages.contains(language))
        return decide(job, ResultCode::Rejected,
                      QStringLiteral("Language %1 is not offered.").arg(language));
    job.compiler = m_config.compilers.at(language);
    job.baseName = SourceName::forSubmission(job.compiler, job.submission.code);
    if (!CompileCommand::isSupportedType(job.compiler.type))
        return decide(
            job, ResultCode::Rejected,
            QStringLiteral("Language %1 has compiler type %2, which the judge cannot run.")
                .arg(language)
                .arg(job.compiler.type));
    return Step::Next;
}

SubmissionJudge::Step SubmissionJudge::prepareTestData(Job& job)
{
    if (!m_store.loadProblem(job.submission.problemId, &job.problem)) {
        const QString why =
            m_store.error().isEmpty() ? QStringLiteral("it does not exist") : m_store.error();
        return decide(job, ResultCode::DataError,
                      QStringLiteral("Problem %1 cannot be read: %2.")
                          .arg(job.submission.problemId)
                          .arg(why));
    }
    if (job.problem.data.isEmpty())
        return decide(job, ResultCode::DataError,
                      QStringLiteral("Problem %1 has no test data.").arg(job.submission.problemId));
    const auto buildChecker = [&](const TestDataCache::Version& staged, QString* error) {
        return CheckerProgram(staged.manifest.checker, m_config.compilers)
            .build(staged, workPath("checker-build"), m_config.isolated, error);
    };
    QString error;
    const bool ready =
        m_cache.prepare(job.problem.data, workPath("staging"), buildChecker, &job.version, &error);
    job.problem.data.clear(); // unpacked; no need to hold it while judging
    if (!ready)
        return decide(job, ResultCode::DataError,
                      QStringLiteral("The test data of problem %1 cannot be used: %2")
                          .arg(job.submission.problemId)
                          .arg(error));
    return Step::Next;
}

SubmissionJudge::Step SubmissionJudge::compile(Job& job)
{
    if (m_stopping)
        return Step::Released;
    QString error;
    const bool compiled = job.compiler.type == CompilerInfo::Compiled;
    if (!compiled) {
        const QString source = workPath("program") + QLatin1Char('/') + job.sourceName();
        if (!SafeFile::write(source, job.submission.code.toUtf8(), 0644, &error))
            return decide(job, ResultCode::DataError, error);
    }
    const QStringList command =
        compiled ? CompileCommand::compileCommand(job.compiler, job.compilePaths())
                 : CompileCommand::checkCommand(job.compiler, job.compilePaths());
    if (command.isEmpty())
        return Step::Next;
    const Step step = progress(job, ResultCode::Compiling);
    if (step != Step::Next)
        return step;

    ProgramBuilder::Job build;
    build.command = command;
    build.sourceName = job.sourceName();
    build.source = job.submission.code.toUtf8();
    build.outputName = compiled ? job.productName() : QString();
    build.scratchDir = workPath("compile");
    build.isolated = m_config.isolated;
    build.timeLimitMs = qMax(1, job.compiler.compileSeconds) * 1000;
    build.runCgroupParent = m_config.runCgroupParent;
    const ProgramBuilder::Outcome outcome =
        ProgramBuilder::build(build, workPath("program") + QLatin1Char('/') + job.productName());
    switch (outcome.kind) {
    case ProgramBuilder::Outcome::Built:
        return Step::Next;
    case ProgramBuilder::Outcome::CompileError:
        return decide(job, ResultCode::CompileError, outcome.message);
    case ProgramBuilder::Outcome::JudgeError:
        break;
    }
    return decide(job, ResultCode::DataError, outcome.message);
}

TestSetup SubmissionJudge::testSetup(const Job& job) const
{
    TestSetup setup;
    setup.command = CompileCommand::runCommand(job.compiler, job.runPaths());
    setup.version = job.version;
    setup.compilers = m_config.compilers;
    setup.timeLimitMs = job.problem.timeLimitMs > 0 ? job.problem.timeLimitMs : defaultTimeLimitMs;
    setup.memoryLimitKB = quint64(job.memoryLimitMB()) * 1024;
    setup.maxProcesses = job.compiler.processes;
    setup.runCgroupParent = m_config.runCgroupParent;
    setup.programDir = workPath("program");
    setup.runDir = workPath("run");
    setup.outputDir = workPath("outputs");
    setup.checkDir = workPath("check");
    setup.isolated = m_config.isolated;
    return setup;
}

SubmissionJudge::Step SubmissionJudge::runTests(Job& job)
{
    Step step = progress(job, ResultCode::Running);
    if (step != Step::Next)
        return step;
    TestRunner runner(testSetup(job));
    QString message;
    if (!runner.open(&message))
        return decide(job, ResultCode::DataError,
                      QStringLiteral("cannot set up the sandbox: ") + message);

    QList<int> weights;
    for (const TestCase& test : qAsConst(job.version.manifest.tests))
        weights.append(test.weight);
    QList<Verdict::TestResult> results;
    for (const TestCase& test : qAsConst(job.version.manifest.tests)) {
        if (m_stopping)
            return Step::Released;
        results.append(runner.judge(test));
        job.verdict.tests.append(testRecord(test, results.last()));
        if (results.last().code == ResultCode::DataError)
            message = results.last().message;
        if (Verdict::stopsAfter(results.last().code, m_config.matchMode))
            break;
    }
    const Verdict::SubmissionVerdict verdict = Verdict::decide(weights, results);
    job.verdict.score = verdict.score;
    job.verdict.timeMs = verdict.timeMs;
    job.verdict.memoryBytes = verdict.memoryBytes;
    return decide(job, verdict.result,
                  verdict.result == ResultCode::DataError ? message : QString());
}

JudgeStore::TestRecord SubmissionJudge::testRecord(const TestCase& test,
                                                   const Verdict::TestResult& result)
{
    JudgeStore::TestRecord record;
    record.name = test.name;
    record.sample = test.sample;
    record.result = result.code;
    record.timeMs = result.timeMs;
    record.memoryBytes = result.memoryBytes;
    record.message = result.message;
    return record;
}

SubmissionJudge::Step SubmissionJudge::progress(const Job& job, int code)
{
    switch (m_store.setProgress(job.verdict.submissionId, m_worker, code)) {
    case JudgeStore::Write::Done:
        return Step::Next;
    case JudgeStore::Write::NotOwner:
        return Step::Lost;
    case JudgeStore::Write::Failed:
        break;
    }
    // Progress is only shown; the final write will retry the database.
    qWarning("submission %lld: cannot show progress: %s", job.verdict.submissionId,
             qPrintable(m_store.error()));
    return Step::Next;
}

SubmissionJudge::Step SubmissionJudge::decide(Job& job, int result, const QString& message)
{
    job.verdict.result = result;
    job.verdict.message = message;
    return Step::Decided;
}

SubmissionJudge::Outcome SubmissionJudge::release(const Job& job)
{
    m_store.releaseClaim(job.verdict.submissionId, m_worker);
    return Outcome::Released;
}

SubmissionJudge::Outcome SubmissionJudge::finish(const Job& job)
{
    m_verdict = job.verdict;
    switch (m_store.writeVerdict(job.verdict, m_worker)) {
    case JudgeStore::Write::Done:
        return Outcome::Judged;
    case JudgeStore::Write::NotOwner:
        return Outcome::Lost;
    case JudgeStore::Write::Failed:
        break;
    }
    return Outcome::Failed;
}

QString SubmissionJudge::workPath(const char* name) const
{
    return m_workDir + QLatin1Char('/') + QLatin1String(name);
}

bool SubmissionJudge::resetWorkDirs(QString* error) const
{
    for (const char* name : {"compile", "program", "run", "outputs", "check", "checker-build"}) {
        const QString path = workPath(name);
        if (!WorkTree::remove(path) || !QDir().mkpath(path)) {
            *error = QStringLiteral("cannot prepare the work directory %1").arg(path);
            return false;
        }
    }
    return true;
}
