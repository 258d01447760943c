/*
 * Implements "results export" and "backup", and registers the submissions export command between
 * them. exportResults checks the format, opens the database, picks a match with chooseMatch and
 * builds the rules from the match and the admin settings. It then loads the submissions, computes
 * the standings, takes column titles from columnsOf, renders one of three formats and hands the
 * bytes to writeOut. backup resolves the database path, opens the database and has
 * DatabaseBackup::copy write the checked copy, then reports its summary.
 */
#include "commandcontext.h"
#include "commandline.h"
#include "commands.h"
#include "console.h"
#include "databasebackup.h"
#include "judgedb.h"
#include "judgesettings.h"
#include "matchrecords.h"
#include "resultcode.h"
#include "standingsexport.h"
#include "standingssource.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSqlQuery>
#include <QTextStream>

namespace {

const QString matchOption = QStringLiteral("match");
const QString formatOption = QStringLiteral("format");

// The match --match names, else the newest; false (with the error printed)
// when there is none.
bool chooseMatch(const CommandContext& context, JudgeDb& db, MatchRecord* match)
{
    // --match accepts 1 up to the largest int.
    std::optional<int> id;
    if (!context.intOption(matchOption, 1, 2147483647, &id))
        return false;
    QSqlQuery query(db.connection());
    QString error;
    // A false read means the query failed. A successful read with no match found shows up as
    // exists() being false.
    const bool read = id ? MatchRecords::load(query, *id, match, &error)
                         : MatchRecords::latest(query, match, &error);
    if (!read) {
        context.fail(error);
        return false;
    }
    if (!match->exists()) {
        context.fail(id ? QStringLiteral("there is no match %1 (judgectl match list)").arg(*id)
                        : QStringLiteral("no match was started yet"));
        return false;
    }
    return true;
}

// Gives one column per problem in match order. When a title cannot be read, for example because
// the problem was removed, the column gets an empty title instead of aborting the export.
QList<StandingsExport::Column> columnsOf(JudgeDb& db, const QList<int>& problems)
{
    QList<StandingsExport::Column> columns;
    QSqlQuery query(db.connection());
    for (const int id : problems) {
        query.prepare(QStringLiteral("select title from problem where id = ?"));
        query.addBindValue(id);
        columns.append({id, query.exec() && query.next() ? query.value(0).toString() : QString()});
    }
    return columns;
}

// Standard output without a file; a file is written whole or not at all.
bool writeOut(const QString& path, const QByteArray& bytes, QString* error)
{
    // An empty FILE or "-" writes to stdout. The write counts as done only when every byte was
    // written.
    if (path.isEmpty() || path == QLatin1String("-")) {
        QFile out;
        return out.open(stdout, QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    }
    // QSaveFile writes to a temporary file and renames it on commit, so FILE appears or is
    // replaced only when the whole write succeeds.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
}

int exportResults(CommandContext& context)
{
    // The format name is compared exactly, so "CSV" is refused.
    const QString format =
        context.isSet(formatOption) ? context.value(formatOption) : QStringLiteral("csv");
    if (format != QLatin1String("csv") && format != QLatin1String("html")
        && format != QLatin1String("tsv"))
        return context.usageError(
            QStringLiteral("--format is csv, html or tsv, not \"%1\"").arg(format));
    JudgeDb db;
    MatchRecord match;
    if (!context.openDatabase(&db) || !chooseMatch(context, db, &match))
        return ExitFailure;
    JudgeSettings settings;
    settings.load();
    // The administrator's view: live, the freeze lifted.
    const Standings::Rules rules = StandingsSource::rulesOf(match, settings.admin(), false);
    QVector<Standings::Submission> submissions;
    QSqlQuery query(db.connection());
    QString error;
    if (!StandingsSource::load(query, rules, &submissions, &error))
        return context.fail(error);
    const QVector<Standings::Line> lines = Standings::compute(submissions, rules);
    const QList<StandingsExport::Column> columns = columnsOf(db, match.problems);
    // tsv takes neither columns nor the match record, only the lines and the match mode.
    const QByteArray bytes =
        format == QLatin1String("html")  ? StandingsExport::html(lines, columns, match)
        : format == QLatin1String("tsv") ? StandingsExport::tsv(lines, match.mode)
                                         : StandingsExport::csv(lines, columns, match.mode);
    if (!writeOut(context.argument(0), bytes, &error))
        return context.fail(error);
    Console::note(QStringLiteral("the standings of match %1: %2 contestant(s)")
                      .arg(match.id)
                      .arg(lines.size()));
    return ExitSuccess;
}

int backup(CommandContext& context)
{
    QString error;
    // An empty path means databasePath failed and set error. A failure to open returns ExitFailure
    // without printing another message here.
    const QString source = context.databasePath(&error);
    JudgeDb db;
    if (source.isEmpty() || !context.openDatabase(&db))
        return source.isEmpty() ? context.fail(error) : ExitFailure;
    DatabaseBackup::Summary summary;
    if (!DatabaseBackup::copy(db.path(), context.argument(0), &summary, &error))
        return context.fail(error);
    Console::note(QStringLiteral("backed up %1 to %2: %3 bytes, %4 submission(s), %5 user(s), "
                                 "%6 problem(s); the copy passed SQLite's integrity check")
                      .arg(db.path(), context.argument(0))
                      .arg(summary.bytes)
                      .arg(summary.submissions)
                      .arg(summary.users)
                      .arg(summary.problems));
    return ExitSuccess;
}

QCommandLineOption matchNumber(const QString& what)
{
    return QCommandLineOption(matchOption, what, QStringLiteral("N"));
}

} // namespace

void addSubmissionsExportCommand(CommandLine& commandLine);

void addResultsCommands(CommandLine& commandLine)
{
    Command results;
    results.words = QStringList{QStringLiteral("results"), QStringLiteral("export")};
    results.argumentSyntax = QStringLiteral("[--match N] [--format csv|html|tsv] [FILE]");
    results.summary = QStringLiteral("write the final standings of a match");
    results.description = QStringLiteral(
        "The standings of match N (judgectl match list), else of the newest, as the\n"
        "administrator sees them (the freeze lifted), to FILE or standard output. csv: a header\n"
        "row, then rank, name, solved (total in the score modes), penalty and one cell per\n"
        "problem in match order, as the standings page shows them. html: one page to print or\n"
        "publish, needing no other file. tsv: the ICPC results layout (\"results\\t1\", then\n"
        "name, rank, award (empty), solved, penalty, minute of the last solve).");
    results.options = {matchNumber(QStringLiteral("the match (default: the newest)")),
                       QCommandLineOption(formatOption,
                                          QStringLiteral("csv (default), html or tsv"),
                                          QStringLiteral("F"))};
    // FILE is optional; without it the standings go to standard output.
    results.maxArguments = 1;
    results.run = exportResults;
    commandLine.add(results);

    addSubmissionsExportCommand(commandLine);

    Command copy = Command::withArguments(
        {QStringLiteral("backup")}, QStringLiteral("FILE"),
        QStringLiteral("copy the judge database while the servers run"), 1, backup);
    copy.description = QStringLiteral(
        "Writes a consistent copy of the judge database to FILE (which must not exist) with\n"
        "SQLite's online backup: the database as it stood at one moment, including what is\n"
        "still in the write-ahead log, while judgeweb and judged go on writing. The copy is\n"
        "checked (integrity check) before it takes its name.");
    commandLine.add(copy);
}
