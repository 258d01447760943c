/*
 * Implements "submissions export", which writes each selected submission's source into a new or
 * empty folder as ID.EXT and lists them all in index.csv. exportSubmissions reads the optional
 * --match, opens the database and loads that match, then prepares the folder. It then loads the
 * compiler list from the judge settings and runs the statement built by selection with its bound
 * values. Each result row goes to Exporter::add, which writes the source file and appends one CSV
 * row. index.csv is written last, after every source file.
 */
#include "commandcontext.h"
#include "commandline.h"
#include "commands.h"
#include "console.h"
#include "judgedb.h"
#include "judgesettings.h"
#include "matchorder.h"
#include "matchrecords.h"
#include "resultcode.h"
#include "standingssource.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

QString csvField(const QString& text)
{
    // A field with no comma, quote, CR or LF is written unchanged. Any other field is quoted with
    // its inner quotes doubled, so a"b,c becomes "a""b,c".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))
        && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QLatin1String("\"\""))
           + QLatin1Char('"');
}

// The statement choosing the submissions: all, or those of one match's
// window (to its problems, from its start to its end).
QString selection(const MatchRecord& match, QStringList* binds)
{
    // Exporter::add reads these columns by position (0 is id, 9 is code), so changing this list
    // means changing those indices.
    QString sql = QStringLiteral("select id, uid, pid, lang, result, score, time, memory,"
                                 " submitime, code from solution");
    // A default MatchRecord, when no --match was given, does not exist, so every submission is
    // selected.
    if (match.exists()) {
        const Standings::Rules rules = StandingsSource::rulesOf(match, QString(), false);
        // The problem ids are put into the text, while the times go through placeholders. binds
        // must follow the order of the placeholders: the window start first, then the end.
        sql += QStringLiteral(" where pid in (%1) and submitime >= ?")
                   .arg(MatchOrder::textOf(rules.problems));
        *binds << StandingsSource::windowFrom(rules);
        const QString before = StandingsSource::windowBefore(rules);
        // An empty end leaves the window open, with no upper bound on submit time.
        if (!before.isEmpty()) {
            sql += QStringLiteral(" and submitime < ?");
            *binds << before;
        }
    }
    return sql + QStringLiteral(" order by id");
}

// An empty folder to write into, made when missing.
bool prepareFolder(const QString& path, QString* error)
{
    QDir dir(path);
    // An existing folder that is not empty is refused, so old files are never overwritten or mixed
    // into the index.
    if (dir.exists() && !dir.isEmpty()) {
        *error = QStringLiteral("%1 is not empty").arg(path);
        return false;
    }
    // mkpath also makes any missing parent folders.
    if (!dir.exists() && !QDir().mkpath(path)) {
        *error = QStringLiteral("cannot make the folder %1").arg(path);
        return false;
    }
    return true;
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QFile file(path);
    // Both a failed open and a short write count as failure.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        return true;
    *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
}

struct Exporter
{
    QDir folder;
    QList<CompilerInfo> compilers;
    // The header has ten CRLF-ended columns, matching the ten fields of each row.
    QString index =
        QStringLiteral("id,user,problem,language,verdict,score,time,memory,submit time,file\r\n");
    // Counts the rows added, for the final note.
    int count = 0;

    bool add(const QSqlQuery& row, QString* error)
    {
        const int language = row.value(3).toInt();
        // The language column indexes the compiler list from the settings. A negative or
        // out-of-range value counts as unknown: it gets the extension "txt" and is shown as its
        // number.
        const bool known = language >= 0 && language < compilers.size();
        const QString extension = known && !compilers.at(language).sourceExtension.isEmpty()
                                      ? compilers.at(language).sourceExtension
                                      : QStringLiteral("txt");
        // Submission 42 with the extension "cpp" is written as "42.cpp".
        const QString file = row.value(0).toString() + QLatin1Char('.') + extension;
        // The source is written before its row is appended, so the index lists only files that
        // were written.
        if (!writeFile(folder.filePath(file), row.value(9).toString().toUtf8(), error))
            return false;
        const int result = row.value(4).toInt();
        // Only user, language and verdict go through csvField. The numeric and time columns are
        // written raw. A result with no English name is shown as its number.
        const QStringList fields = {
            row.value(0).toString(),
            csvField(row.value(1).toString()),
            row.value(2).toString(),
            csvField(known ? compilers.at(language).name : QString::number(language)),
            csvField(ResultCode::englishName(result).isEmpty() ? QString::number(result)
                                                               : ResultCode::englishName(result)),
            row.value(5).toString(),
            row.value(6).toString(),
            row.value(7).toString(),
            row.value(8).toString(),
            file,
        };
        index += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
        ++count;
        return true;
    }
};

int exportSubmissions(CommandContext& context)
{
    std::optional<int> matchId;
    // --match must lie between 1 and the int maximum. A bad value ends with a usage exit.
    if (!context.intOption(QStringLiteral("match"), 1, 2147483647, &matchId))
        return ExitUsage;
    JudgeDb db;
    if (!context.openDatabase(&db))
        return ExitFailure;
    QSqlQuery query(db.connection());
    MatchRecord match;
    QString error;
    // A load error is reported as it is. A load that succeeds but finds no match gives the "no
    // match" message.
    if (matchId && (!MatchRecords::load(query, *matchId, &match, &error) || !match.exists()))
        return context.fail(
            error.isEmpty()
                ? QStringLiteral("there is no match %1 (judgectl match list)").arg(*matchId)
                : error);
    // The folder is prepared only after the database and match checks, so a bad match id leaves no
    // folder behind.
    if (!prepareFolder(context.argument(0), &error))
        return context.fail(error);
    JudgeSettings settings;
    settings.load();
    // The braces set folder and compilers, while index and count keep their defaults.
    Exporter exporter{QDir(context.argument(0)), settings.compilers()};
    QStringList binds;
    // Each row is visited once, so the query need not keep earlier rows.
    query.setForwardOnly(true);
    query.prepare(selection(match, &binds));
    for (const QString& bind : qAsConst(binds))
        query.addBindValue(bind);
    if (!query.exec())
        return context.fail(query.lastError().text());
    while (query.next()) {
        if (!exporter.add(query, &error))
            return context.fail(error);
    }
    // If a source write fails midway, the files already written stay and no index.csv is made.
    if (!writeFile(exporter.folder.filePath(QStringLiteral("index.csv")), exporter.index.toUtf8(),
                   &error))
        return context.fail(error);
    Console::note(QStringLiteral("wrote %1 submission(s) and index.csv to %2")
                      .arg(exporter.count)
                      .arg(context.argument(0)));
    return ExitSuccess;
}

} // namespace

// Requires exactly the one argument DIR, with --match optional.
void addSubmissionsExportCommand(CommandLine& commandLine)
{
    Command command = Command::withArguments(
        {QStringLiteral("submissions"), QStringLiteral("export")},
        QStringLiteral("[--match N] DIR"),
        QStringLiteral("write every submission's source and an index"), 1, exportSubmissions);
    command.description = QStringLiteral(
        "Writes every submission (with --match N those of match N: to its problems, from its\n"
        "start to its end) into DIR (new or empty) as ID.EXT, the extension of its language,\n"
        "and index.csv: id, user, problem, language, verdict, score, time (ms), memory (bytes),\n"
        "submit time and file, one row per submission in number order.");
    command.options = {QCommandLineOption(QStringLiteral("match"),
                                          QStringLiteral("only the submissions of this match"),
                                          QStringLiteral("N"))};
    commandLine.add(command);
}
