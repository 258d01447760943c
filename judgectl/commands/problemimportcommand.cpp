/*
 * Implements "problem import". Every PATH is read through ProblemSource into ImportedProblem
 * values, and each is turned into a PreparedProblem: a ProblemRow plus its origin, recorded number
 * and test count. All reading and preparing finish before store begins its WriteTransaction, so a
 * bad input stops the command before anything is written. With --replace and no --id,
 * replaceRecorded reuses the number each folder records. Otherwise store hands out consecutive
 * numbers from --id, or from one past the largest in use but at least firstProblemId. One line per
 * problem is printed only after the commit.
 */
#include "commandcontext.h"
#include "commandline.h"
#include "commands.h"
#include "console.h"
#include "judgedb.h"
#include "problemini.h"
#include "problemsource.h"
#include "problemtable.h"

#include <QHash>
#include <QTextStream>

#include <optional>

namespace {

// The first number given to a problem of an empty database; the pages and
// the organisers' habits start problem numbers here.
constexpr int firstProblemId = 1001;
using ProblemIni::maxProblemId;

// Each optional stays empty when its option is absent. choices carries the statement language that
// ProblemSource uses to pick among several.
struct ImportOptions
{
    std::optional<int> firstId;
    std::optional<int> timeLimitMs;
    std::optional<int> memoryLimitMb;
    bool replace = false;
    ProblemSource::Choices choices;
};

// A problem ready for the database: its row and where it came from.
struct PreparedProblem
{
    ProblemRow row;
    QString origin;
    // A value of 0 or below means the source records no number. replaceRecorded refuses such a
    // problem.
    int recordedId = 0;
    int tests = 0;
};

// The language is trimmed and lowercased, so " EN" becomes "en". The bounds 600000 ms and 1 << 20
// MB are the same ones problem set uses.
bool readOptions(const CommandContext& context, ImportOptions* options)
{
    options->replace = context.isSet(QStringLiteral("replace"));
    options->choices.language = context.value(QStringLiteral("language")).trimmed().toLower();
    return context.intOption(QStringLiteral("id"), 1, maxProblemId, &options->firstId)
           && context.intOption(QStringLiteral("time"), 1, 600000, &options->timeLimitMs)
           && context.intOption(QStringLiteral("memory"), 1, 1 << 20, &options->memoryLimitMb);
}

bool prepare(ImportedProblem& problem, const ImportOptions& options, PreparedProblem* prepared,
             QString* error)
{
    // problem is changed in place, so the limits it carries afterwards are the ones stored. The
    // warning shows the default time limit the source filled in. No similar warning exists for a
    // missing memory limit.
    if (options.timeLimitMs)
        problem.timeLimitMs = *options.timeLimitMs;
    else if (problem.timeLimitMissing)
        Console::warning(QStringLiteral("%1: no time limit given; %2 ms (give --time MS)")
                             .arg(problem.origin)
                             .arg(problem.timeLimitMs));
    if (options.memoryLimitMb)
        problem.memoryLimitMb = *options.memoryLimitMb;
    ProblemRow& row = prepared->row;
    // The test data is serialized into row.data first. On failure the error gets the origin as its
    // prefix.
    if (!problem.data.write(&row.data, error)) {
        *error =
            QStringLiteral("%1: the test data cannot be stored: %2").arg(problem.origin, *error);
        return false;
    }
    row.title = problem.title;
    row.description = problem.statement.description;
    row.input = problem.statement.input;
    row.output = problem.statement.output;
    row.tips = problem.statement.hint;
    row.pdf = problem.statement.pdf;
    row.pdfLanguage = problem.statement.pdfLanguage;
    // Every sample goes through sampleHtml into row.samples.
    for (const Sample& sample : qAsConst(problem.samples))
        row.samples.append(SampleRow{sampleHtml(sample.input), sampleHtml(sample.output)});
    // The problem's own columns keep the first, for readers that know only it.
    if (!row.samples.isEmpty()) {
        row.sampleInput = row.samples.first().input;
        row.sampleOutput = row.samples.first().output;
    }
    row.timeLimit = problem.timeLimitMs;
    row.memoryLimit = problem.memoryLimitMb;
    prepared->origin = problem.origin;
    prepared->recordedId = problem.recordedId;
    // The test count is taken from the manifest only for the summary line.
    prepared->tests = problem.data.manifest().tests.size();
    return true;
}

// Reads every path; prints the warnings; nothing is stored yet.
bool readAll(const QStringList& paths, const ImportOptions& options,
             QList<PreparedProblem>* prepared, QString* error)
{
    // Stops at the first path that fails to read or prepare. That path's warnings are still
    // printed, and whatever is already in prepared is discarded by the caller.
    for (const QString& path : paths) {
        QList<ImportedProblem> problems;
        QStringList warnings;
        const bool ok = ProblemSource::read(path, options.choices, &problems, &warnings, error);
        for (const QString& warning : qAsConst(warnings))
            Console::warning(warning);
        if (!ok)
            return false;
        for (ImportedProblem& problem : problems) {
            PreparedProblem ready;
            if (!prepare(problem, options, &ready, error))
                return false;
            prepared->append(ready);
        }
    }
    return true;
}

// --replace without --id: each problem replaces the one whose number its
// folder records (problem export writes it), which must exist; a problem
// without a recorded number cannot say which one it replaces.
bool replaceRecorded(ProblemTable& table, QList<PreparedProblem>* problems, QString* error)
{
    // Maps each recorded number to the first origin claiming it, so two inputs cannot replace the
    // same problem.
    QHash<int, QString> taken;
    for (PreparedProblem& problem : *problems) {
        if (problem.recordedId <= 0) {
            *error = QStringLiteral("%1 records no problem number, so --replace cannot tell "
                                    "which problem it replaces; --id N names the problem")
                         .arg(problem.origin);
            return false;
        }
        if (taken.contains(problem.recordedId)) {
            *error = QStringLiteral("%1 and %2 both record problem %3; import one of them, or "
                                    "give --id N")
                         .arg(taken.value(problem.recordedId), problem.origin)
                         .arg(problem.recordedId);
            return false;
        }
        taken.insert(problem.recordedId, problem.origin);
        bool exists = false;
        // Updates happen problem by problem. An earlier update stays uncommitted when a later
        // problem fails, because commit only follows the whole loop in store.
        if (!table.exists(problem.recordedId, &exists, error))
            return false;
        if (!exists) {
            *error = QStringLiteral("%1 records problem %2, which does not exist; import it "
                                    "without --replace to add it, or give --id N")
                         .arg(problem.origin)
                         .arg(problem.recordedId);
            return false;
        }
        problem.row.id = problem.recordedId;
        if (!table.update(problem.row, error))
            return false;
    }
    return true;
}

bool store(JudgeDb& db, QList<PreparedProblem>* problems, const ImportOptions& options,
           QString* error)
{
    // --replace with --id takes the numbering path below, where existing numbers are overwritten
    // instead of refused.
    if (options.replace && !options.firstId) {
        ProblemTable table(db.connection());
        WriteTransaction transaction(db.connection());
        return transaction.begin(error) && replaceRecorded(table, problems, error)
               && transaction.commit(error);
    }
    ProblemTable table(db.connection());
    WriteTransaction transaction(db.connection());
    // next starts at --id, or at the largest number in use when largestId fills it in.
    int next = options.firstId.value_or(0);
    if (!transaction.begin(error) || (!options.firstId && !table.largestId(&next, error)))
        return false;
    if (!options.firstId)
        next = qMax(next + 1, firstProblemId);
    for (PreparedProblem& problem : *problems) {
        // Numbers run consecutively, so --id 2000 with three problems gives 2000, 2001 and 2002.
        problem.row.id = next++;
        bool exists = false;
        // The upper bound is checked before the database is asked, and the first number past
        // maxProblemId stops the whole import.
        if (problem.row.id > maxProblemId) {
            *error = QStringLiteral("problem numbers end at %1").arg(maxProblemId);
            return false;
        }
        if (!table.exists(problem.row.id, &exists, error))
            return false;
        if (exists && !options.replace) {
            *error = QStringLiteral("problem %1 exists (--replace overwrites it and keeps its "
                                    "submissions; --id N chooses other numbers)")
                         .arg(problem.row.id);
            return false;
        }
        // An existing number reaches this point only with --replace, and is updated; a free number
        // is inserted.
        if (!(exists ? table.update(problem.row, error) : table.insert(problem.row, error)))
            return false;
    }
    return transaction.commit(error);
}

int importProblems(CommandContext& context)
{
    ImportOptions options;
    // Options are validated before the database is opened, and the database is opened before any
    // PATH is read.
    if (!readOptions(context, &options))
        return ExitUsage;
    JudgeDb db;
    if (!context.openDatabase(&db))
        return ExitFailure;
    QList<PreparedProblem> problems;
    QString error;
    if (!readAll(context.arguments(), options, &problems, &error))
        return context.fail(error + QStringLiteral("; nothing was imported"));
    if (!store(db, &problems, options, &error))
        return context.fail(error + QStringLiteral("; nothing was imported"));
    // Lines are printed after the commit, so they show the numbers that were really stored.
    for (const PreparedProblem& problem : qAsConst(problems))
        Console::out() << QStringLiteral("%1\t%2\t%3 tests\t%4 ms\t%5 MB\t%6\n")
                              .arg(problem.row.id)
                              .arg(problem.row.title)
                              .arg(problem.tests)
                              .arg(problem.row.timeLimit)
                              .arg(problem.row.memoryLimit)
                              .arg(problem.origin);
    Console::note(
        QStringLiteral("imported %1 problem(s) into %2").arg(problems.size()).arg(db.path()));
    return ExitSuccess;
}

} // namespace

void addProblemImportCommand(CommandLine& commandLine)
{
    Command definition;
    definition.words = QStringList{QStringLiteral("problem"), QStringLiteral("import")};
    definition.argumentSyntax =
        QStringLiteral("PATH... [--id N] [--time MS] [--memory MB] [--language XX] [--replace]");
    definition.summary =
        QStringLiteral("import problems with statement, samples, limits and test data");
    definition.description = QStringLiteral(
        "Each PATH is a problem folder of our own format (problem.ini), an ICPC/Kattis package\n"
        "(problem.yaml; a folder, .zip or .kpp), or an FPS XML file (every item in it).\n"
        "Problems are numbered from --id N upward, else after the largest number in use\n"
        "(1001 for the first). --replace overwrites the problems of those numbers, keeping\n"
        "their submissions and counters; without --id it replaces the problem whose number\n"
        "an exported folder records (problem export writes it into problem.ini).\n"
        "A package with statements in several languages gives the one\n"
        "of --language XX (en, sv, zh, ...), else Chinese, then English, then its first.\n"
        "Everything is read and checked first and stored in one\n"
        "transaction: when anything fails, nothing is imported. One line per imported\n"
        "problem goes to standard output: number, title, tests, limits, origin.");
    definition.options = {
        QCommandLineOption(QStringLiteral("id"), QStringLiteral("number of the first problem"),
                           QStringLiteral("N")),
        QCommandLineOption(QStringLiteral("time"),
                           QStringLiteral("time limit in milliseconds, for every problem"),
                           QStringLiteral("MS")),
        QCommandLineOption(QStringLiteral("memory"),
                           QStringLiteral("memory limit in MB, for every problem"),
                           QStringLiteral("MB")),
        QCommandLineOption(QStringLiteral("language"),
                           QStringLiteral("statement language, where a package has several"),
                           QStringLiteral("XX")),
        QCommandLineOption(QStringLiteral("replace"),
                           QStringLiteral("overwrite problems with these numbers (without --id: "
                                          "the numbers exported folders record), keeping their "
                                          "submissions and counters")),
    };
    // At least one PATH is required.
    definition.minArguments = 1;
    definition.maxArguments = -1;
    definition.run = importProblems;
    commandLine.add(definition);
}
