/*
 * Implements the problem subcommands list, show, export, set and remove, and registers them
 * together with import, whose registration comes from addProblemImportCommand. Each run function
 * reads its arguments through CommandContext, opens a JudgeDb and reads or writes through
 * ProblemTable and MatchTable. It prints results on Console, and the int that context.fail or
 * usageError returns becomes the exit status. show, export and remove share loadProblem, which
 * picks ExitUsage for a bad number and ExitFailure for anything after that. set and remove begin a
 * WriteTransaction before their first read and commit it only after their last write succeeds.
 */
#include "archivereader.h"
#include "commandcontext.h"
#include "commandline.h"
#include "commands.h"
#include "console.h"
#include "judgedb.h"
#include "matchtable.h"
#include "ownformatwriter.h"
#include "problemtable.h"
#include "testdataarchive.h"

#include <QHash>
#include <QTextStream>

namespace {

// Formats a byte count in steps of 1024, with one decimal for KB and MB. For example, 1023 gives
// "1023 B", 1536 gives "1.5 KB" and 3145728 gives "3.0 MB". Sizes of 1024 MB and more still print
// as MB.
QString bytes(qint64 size)
{
    if (size < 1024)
        return QStringLiteral("%1 B").arg(size);
    if (size < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(double(size) / 1024, 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(double(size) / (1024 * 1024), 0, 'f', 1);
}

// Argument 0 must parse as an int of at least 1, so "0", "-3" and "12a" are all rejected with a
// usage error. On failure the caller must not use *id.
bool parseId(const CommandContext& context, int* id)
{
    bool ok = false;
    *id = context.argument(0).toInt(&ok);
    if (!ok || *id < 1) {
        context.usageError(
            QStringLiteral("\"%1\" is not a problem number").arg(context.argument(0)));
        return false;
    }
    return true;
}

// Opens the database and loads the problem the first argument names;
// prints why not and returns false otherwise.
bool loadProblem(const CommandContext& context, JudgeDb* db, ProblemRow* row, int* status)
{
    int id = 0;
    *status = ExitUsage;
    if (!parseId(context, &id))
        return false;
    *status = ExitFailure;
    if (!context.openDatabase(db))
        return false;
    bool found = false;
    QString error;
    // load keeps two cases apart: a query error returns false with an error text, while a problem
    // that is absent returns true with found left false.
    if (!ProblemTable(db->connection()).load(id, row, &found, &error)) {
        context.fail(error);
        return false;
    }
    if (!found) {
        context.fail(QStringLiteral("there is no problem %1").arg(id));
        return false;
    }
    return true;
}

// Prints a header and then one tab-separated line per problem. Time is in ms, memory in MB, and
// the stored test data size goes through bytes().
int listProblems(CommandContext& context)
{
    JudgeDb db;
    if (!context.openDatabase(&db))
        return ExitFailure;
    QList<ProblemSummary> problems;
    QString error;
    if (!ProblemTable(db.connection()).list(&problems, &error))
        return context.fail(error);
    QTextStream& out = Console::out();
    out << "id\ttime\tmemory\taccepted/submitted\tdata\ttitle\n";
    for (const ProblemSummary& problem : qAsConst(problems))
        out << problem.id << '\t' << problem.timeLimit << " ms\t" << problem.memoryLimit << " MB\t"
            << problem.accepted << '/' << problem.submitted << '\t' << bytes(problem.dataBytes)
            << '\t' << problem.title << '\n';
    return ExitSuccess;
}

// Builds the checker's kind name, followed by the source and its language in parentheses when a
// source is set, and then the flags joined by spaces. For example, a source check.cpp in cpp with
// flags a and b adds " check.cpp (cpp) flags: a b".
QString checkerText(const CheckerSpec& checker)
{
    QString text = CheckerSpec::kindName(checker.kind);
    if (!checker.source.isEmpty())
        text += QStringLiteral(" %1 (%2)").arg(checker.source, checker.language);
    if (!checker.flags.isEmpty())
        text += QStringLiteral(" flags: %1").arg(checker.flags.join(QLatin1Char(' ')));
    return text;
}

// Sizes of the archive's files, without unpacking them.
QHash<QString, qint64> fileSizes(const QByteArray& zip)
{
    QHash<QString, qint64> sizes;
    ArchiveReader reader;
    ArchiveReader::Entry entry;
    // When the archive cannot be opened, the map stays empty and every lookup below yields 0,
    // which prints as "0 B".
    if (reader.openMemory(zip)) {
        while (reader.next(&entry))
            sizes.insert(entry.path, entry.size);
    }
    return sizes;
}

void showTests(const ProblemRow& row)
{
    QTextStream& out = Console::out();
    TestDataManifest manifest;
    QString error;
    // Empty data skips readManifest, so error stays empty and only "none" prints. A manifest that
    // fails to read adds its error text in parentheses.
    if (row.data.isEmpty() || !TestDataArchive::readManifest(row.data, &manifest, &error)) {
        out << "tests:\t\tnone"
            << (error.isEmpty() ? QString() : QStringLiteral(" (") + error + ')') << '\n';
        return;
    }
    // Sizes are looked up under the paths TestDataArchive derives from each test's name. A file
    // missing from the archive shows as 0 B.
    const QHash<QString, qint64> sizes = fileSizes(row.data);
    out << "checker:\t" << checkerText(manifest.checker) << '\n';
    out << "tests:\t\t" << manifest.tests.size() << ", " << bytes(row.data.size()) << '\n';
    // The weight appears only when it differs from 1, and ", sample" only for sample tests.
    for (const TestCase& test : qAsConst(manifest.tests))
        out << "  " << test.name << "\tin "
            << bytes(sizes.value(TestDataArchive::inputPath(test.name))) << ", answer "
            << bytes(sizes.value(TestDataArchive::answerPath(test.name)))
            << (test.weight != 1 ? QStringLiteral(", weight %1").arg(test.weight) : QString())
            << (test.sample ? QStringLiteral(", sample") : QString()) << '\n';
}

int showProblem(CommandContext& context)
{
    JudgeDb db;
    ProblemRow row;
    int status = ExitFailure;
    if (!loadProblem(context, &db, &row, &status))
        return status;
    QList<int> match;
    QString error;
    // The match list's order gives the problem's place in it. With a match of 1003, 1001 and 1007,
    // problem 1001 prints "problem 2 of 3".
    if (!MatchTable(db.connection()).problems(&match, &error))
        return context.fail(error);
    QTextStream& out = Console::out();
    // The statement parts are reported only by their length in characters; their text is not
    // printed.
    out << "id:\t\t" << row.id << "\ntitle:\t\t" << row.title << "\ntime limit:\t" << row.timeLimit
        << " ms\nmemory limit:\t" << row.memoryLimit << " MB\nsubmissions:\t" << row.submitted
        << " (" << row.accepted << " accepted)\nmatch:\t\t"
        << (match.contains(row.id) ? QStringLiteral("problem %1 of %2")
                                         .arg(match.indexOf(row.id) + 1)
                                         .arg(match.size())
                                   : QStringLiteral("not in the match"))
        << "\nstatement:\tdescription " << row.description.size() << " characters of HTML; input "
        << row.input.size() << ", output " << row.output.size() << ", hint " << row.tips.size()
        << " characters of text\n";
    showTests(row);
    return ExitSuccess;
}

int exportProblem(CommandContext& context)
{
    JudgeDb db;
    ProblemRow row;
    int status = ExitFailure;
    if (!loadProblem(context, &db, &row, &status))
        return status;
    QStringList warnings;
    QString error;
    // argument(1) is DIR. Warnings are printed whether or not write succeeded, so they appear
    // before the error on failure.
    const bool ok = OwnFormatWriter::write(row, context.argument(1), &warnings, &error);
    for (const QString& warning : qAsConst(warnings))
        Console::warning(warning);
    if (!ok)
        return context.fail(error);
    Console::note(QStringLiteral("exported problem %1 to %2").arg(row.id).arg(context.argument(1)));
    return ExitSuccess;
}

// Limits as import takes them.
constexpr int maxTimeLimitMs = 600000;
// 1 << 20 is 1048576 MB. The import command checks the same two bounds as literal numbers, so
// changing a value here leaves import unchanged.
constexpr int maxMemoryLimitMb = 1 << 20;

// The changes `problem set` was given; false (the reason printed) when one
// cannot be used or none is given.
bool readChange(const CommandContext& context, ProblemChange* change)
{
    // An out-of-range or non-numeric value, such as --time 0 or --time 600001, makes intOption
    // return false. An option that is not given leaves its field empty, and the nothing-to-change
    // check below relies on that.
    if (!context.intOption(QStringLiteral("time"), 1, maxTimeLimitMs, &change->timeLimit)
        || !context.intOption(QStringLiteral("memory"), 1, maxMemoryLimitMb, &change->memoryLimit))
        return false;
    if (context.isSet(QStringLiteral("title"))) {
        // Trimming turns "  A+B " into "A+B" and makes a whitespace-only title count as empty.
        const QString title = context.value(QStringLiteral("title")).trimmed();
        if (title.isEmpty()) {
            context.usageError(QStringLiteral("--title takes a title, not an empty text"));
            return false;
        }
        // One line: the problem list and the pages show it as one.
        for (const QChar c : title) {
            // Tab, newline and the other C0/C1 codes fall under Other_Control. U+2028 and U+2029
            // belong to separator categories instead, so they are tested by name.
            if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
                || c == QChar::ParagraphSeparator) {
                context.usageError(
                    QStringLiteral("--title must be one line of text without control characters "
                                   "(U+%1 at position %2)")
                        .arg(c.unicode(), 4, 16, QLatin1Char('0'))
                        .arg(title.indexOf(c) + 1));
                return false;
            }
        }
        change->title = title;
    }
    if (!change->title && !change->timeLimit && !change->memoryLimit) {
        context.usageError(
            QStringLiteral("nothing to change: give --time MS, --memory MB or --title TEXT"));
        return false;
    }
    return true;
}

// Builds one clause per field that was given, in the order title, time, memory, joined by "; ".
// For example: "time limit 1000 ms -> 2000 ms; memory limit 256 MB -> 512 MB".
QString changeText(const ProblemSummary& before, const ProblemChange& change)
{
    QStringList parts;
    if (change.title)
        parts << QStringLiteral("title \"%1\" -> \"%2\"").arg(before.title, *change.title);
    if (change.timeLimit)
        parts << QStringLiteral("time limit %1 ms -> %2 ms")
                     .arg(before.timeLimit)
                     .arg(*change.timeLimit);
    if (change.memoryLimit)
        parts << QStringLiteral("memory limit %1 MB -> %2 MB")
                     .arg(before.memoryLimit)
                     .arg(*change.memoryLimit);
    return parts.join(QStringLiteral("; "));
}

int setProblem(CommandContext& context)
{
    int id = 0;
    ProblemChange change;
    // The number and options are checked before any database is opened, so usage errors need no
    // database.
    if (!parseId(context, &id) || !readChange(context, &change))
        return ExitUsage;
    JudgeDb db;
    if (!context.openDatabase(&db))
        return ExitFailure;
    ProblemTable table(db.connection());
    WriteTransaction transaction(db.connection());
    ProblemSummary before;
    bool found = false;
    QString error;
    // The old values are read inside the same transaction as the change, so the before/after
    // message reports the values this change actually replaced.
    if (!transaction.begin(&error) || !table.summary(id, &before, &found, &error))
        return context.fail(error);
    if (!found)
        return context.fail(QStringLiteral("there is no problem %1").arg(id));
    // Commit is attempted only after change succeeds, and either failing returns without
    // committing.
    if (!table.change(id, change, &error) || !transaction.commit(&error))
        return context.fail(error);
    Console::note(QStringLiteral("problem %1: %2").arg(id).arg(changeText(before, change)));
    return ExitSuccess;
}

// Takes the problem out of the match list, if it is there.
bool leaveMatch(QSqlDatabase& db, int id, bool* wasInMatch, QString* error)
{
    MatchTable match(db);
    QList<int> problems;
    if (!match.problems(&problems, error))
        return false;
    *wasInMatch = problems.removeAll(id) > 0;
    if (!*wasInMatch)
        return true;
    // When the problem was the match's only one, the list is cleared instead of being set to an
    // empty list.
    return problems.isEmpty() ? match.clear(error) : match.setProblems(problems, error);
}

int removeProblem(CommandContext& context)
{
    JudgeDb db;
    ProblemRow row;
    int status = ExitFailure;
    // loadProblem confirms the problem exists and supplies its title for the final message before
    // the transaction starts.
    if (!loadProblem(context, &db, &row, &status))
        return status;
    ProblemTable table(db.connection());
    WriteTransaction transaction(db.connection());
    int submissions = 0;
    bool wasInMatch = false;
    QString error;
    if (!transaction.begin(&error) || !table.submissionCount(row.id, &submissions, &error))
        return context.fail(error);
    // The submission count is read in the same transaction as the removal. Without --force, any
    // submission at all refuses the removal.
    if (submissions > 0 && !context.isSet(QStringLiteral("force")))
        return context.fail(QStringLiteral("problem %1 has %2 submission(s); --force removes them "
                                           "with it")
                                .arg(row.id)
                                .arg(submissions));
    // The problem row is removed first, then the match list is updated, then the transaction
    // commits. A failure at any step returns before commit.
    if (!table.remove(row.id, &error) || !leaveMatch(db.connection(), row.id, &wasInMatch, &error)
        || !transaction.commit(&error))
        return context.fail(error);
    Console::note(QStringLiteral("removed problem %1 \"%2\"%3%4")
                      .arg(row.id)
                      .arg(row.title)
                      .arg(submissions > 0
                               ? QStringLiteral(" with its %1 submission(s)").arg(submissions)
                               : QString())
                      .arg(wasInMatch ? QStringLiteral("; it left the match list") : QString()));
    return ExitSuccess;
}

// Every command built here is "problem WORD" with exactly the given number of positional
// arguments.
Command makeCommand(const QString& word, const QString& syntax, const QString& summary,
                    int arguments, int (*run)(CommandContext&))
{
    return Command::withArguments({QStringLiteral("problem"), word}, syntax, summary, arguments,
                                  run);
}

} // namespace

void addProblemCommands(CommandLine& commandLine)
{
    // Import is registered first, then list, show, export, set and remove.
    addProblemImportCommand(commandLine);
    commandLine.add(makeCommand(QStringLiteral("list"), QString(),
                                QStringLiteral("list the problems (tab-separated)"), 0,
                                listProblems));
    Command show = makeCommand(QStringLiteral("show"), QStringLiteral("ID"),
                               QStringLiteral("show a problem: limits, statement, checker, tests"),
                               1, showProblem);
    commandLine.add(show);
    Command exportCommand =
        makeCommand(QStringLiteral("export"), QStringLiteral("ID DIR"),
                    QStringLiteral("write a problem as a problem folder"), 2, exportProblem);
    exportCommand.description = QStringLiteral(
        "Writes the problem into DIR (new or empty) in our own problem folder format; importing\n"
        "DIR again gives the same problem.");
    commandLine.add(exportCommand);
    Command set = makeCommand(
        QStringLiteral("set"), QStringLiteral("ID [--time MS] [--memory MB] [--title TEXT]"),
        QStringLiteral("change a problem's limits or title in place"), 1, setProblem);
    set.description = QStringLiteral(
        "Changes only what is given; statement, tests, submissions and counters stay. The\n"
        "pages show the change within a second; the judge uses the new limits for every\n"
        "submission it judges from now on (rejudge --problem ID judges earlier ones again).");
    // The help texts put in the same constants readChange checks, so the ranges shown and the
    // ranges enforced agree.
    set.options = {
        QCommandLineOption(
            QStringLiteral("time"),
            QStringLiteral("time limit in milliseconds (1 to %1)").arg(maxTimeLimitMs),
            QStringLiteral("MS")),
        QCommandLineOption(QStringLiteral("memory"),
                           QStringLiteral("memory limit in MB (1 to %1)").arg(maxMemoryLimitMb),
                           QStringLiteral("MB")),
        QCommandLineOption(QStringLiteral("title"), QStringLiteral("the title, one line"),
                           QStringLiteral("TEXT")),
    };
    commandLine.add(set);
    Command remove = makeCommand(QStringLiteral("remove"), QStringLiteral("ID [--force]"),
                                 QStringLiteral("remove a problem"), 1, removeProblem);
    remove.description = QStringLiteral(
        "Refuses while submissions of the problem exist, unless --force, which removes them\n"
        "too. The problem also leaves the match list.");
    // --force takes no value; removeProblem only tests whether it is set.
    remove.options = {QCommandLineOption(QStringLiteral("force"),
                                         QStringLiteral("remove its submissions as well"))};
    commandLine.add(remove);
}
