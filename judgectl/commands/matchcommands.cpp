/*
 * Commands for the match: set, show and clear the stored list of problem numbers, list every
 * started match, and lift a match's frozen standings. Each opens the judge database through
 * CommandContext and works through MatchTable, ProblemTable or MatchRecords. Results go to
 * standard output as tab-separated lines, and what was done goes to standard error through
 * Console::note. setMatch checks every number and writes the list inside one write transaction.
 * The stored list text is read back through MatchOrder, which separates slots that name problems
 * from those that do not.
 */
#include "commandcontext.h"
#include "commandline.h"
#include "commands.h"
#include "console.h"
#include "judgedb.h"
#include "matchorder.h"
#include "matchrecords.h"
#include "matchtable.h"
#include "problemtable.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTextStream>

namespace {

// "1001,1003,1002" or "1001 1003 1002": numbers, each once.
bool parseList(const CommandContext& context, QList<int>* ids)
{
    // Arguments are joined with commas, then split at any run of commas and blanks, so [1001,1003
    // 1002] and [1001, 1003,1002] give the same three numbers.
    const QStringList entries =
        context.arguments()
            .join(QLatin1Char(','))
            .split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        bool ok = false;
        const int id = entry.toInt(&ok);
        // Zero, negatives and text fail. The message goes through usageError, whose ExitUsage is
        // dropped here; setMatch returns ExitUsage on false instead.
        if (!ok || id < 1) {
            context.usageError(QStringLiteral("\"%1\" is not a problem number").arg(entry));
            return false;
        }
        // Example: 1001 1002 1001 stops at the third entry with "problem 1001 is listed twice".
        if (ids->contains(id)) {
            context.usageError(QStringLiteral("problem %1 is listed twice").arg(id));
            return false;
        }
        ids->append(id);
    }
    // Reached when the arguments held only separators, such as a single comma.
    if (ids->isEmpty()) {
        context.usageError(QStringLiteral("no problem numbers"));
        return false;
    }
    return true;
}

// Collects every number that names no problem rather than stopping at the first, so one message
// names them all; returns false only when a lookup itself fails.
bool missingProblems(ProblemTable& table, const QList<int>& ids, QStringList* missing,
                     QString* error)
{
    for (const int id : ids) {
        bool exists = false;
        if (!table.exists(id, &exists, error))
            return false;
        if (!exists)
            missing->append(QString::number(id));
    }
    return true;
}

int setMatch(CommandContext& context)
{
    QList<int> ids;
    if (!parseList(context, &ids))
        return ExitUsage;
    JudgeDb db;
    if (!context.openDatabase(&db))
        return ExitFailure;
    ProblemTable problems(db.connection());
    // The existence checks run inside the same transaction as the writes that follow.
    WriteTransaction transaction(db.connection());
    QStringList missing;
    QString error;
    if (!transaction.begin(&error) || !missingProblems(problems, ids, &missing, &error))
        return context.fail(error);
    // Returns before commit, so nothing is committed when any problem is missing.
    if (!missing.isEmpty())
        return context.fail(QStringLiteral("there is no problem %1; the match list is unchanged")
                                .arg(missing.join(QStringLiteral(", "))));
    // A match that runs takes the new list into its record, so its
    // standings show the problems its contestants see.
    QSqlQuery record(db.connection());
    // The three steps stop at the first failure; commit is reached only when both the list and the
    // match records were updated.
    if (!MatchTable(db.connection()).setProblems(ids, &error)
        || !MatchRecords::followMatchList(record, QDateTime::currentMSecsSinceEpoch(), &error)
        || !transaction.commit(&error))
        return context.fail(error);
    Console::note(QStringLiteral("the match has %1 problem(s): %2")
                      .arg(ids.size())
                      .arg(MatchOrder::textOf(ids)));
    return ExitSuccess;
}

// A list edited by hand may hold parts that name no problem: the pages
// pass over them, and the organiser hears of them here.
void noteUnnamedSlots(const QString& order, const MatchOrder& match)
{
    // Example: a stored list with three slots, two of which name problems, gives unnamed 1 and
    // suggests storing those two with match set.
    const QList<int> named = match.problems();
    const int unnamed = match.slotCount() - named.size();
    if (unnamed == 0)
        return;
    const QString mend = named.isEmpty()
                             ? QStringLiteral("'judgectl match clear' removes it")
                             : QStringLiteral("'judgectl match set %1' stores it as read")
                                   .arg(MatchOrder::textOf(named));
    Console::note(QStringLiteral("the stored list \"%1\" has %2 part(s) that name no problem"
                                 " (empty, not a number, or a problem listed again later); %3")
                      .arg(order, QString::number(unnamed), mend));
}

// Prints one line per named problem in list order; a number whose problem is gone is still
// printed, marked (no such problem), and the note on unnamed slots comes last.
int showMatch(CommandContext& context)
{
    JudgeDb db;
    if (!context.openDatabase(&db))
        return ExitFailure;
    QString order;
    QString error;
    if (!MatchTable(db.connection()).order(&order, &error))
        return context.fail(error);
    // An empty stored list is not an error: the command succeeds with a note.
    if (order.isEmpty()) {
        Console::note(QStringLiteral("no match problem list (set one with 'judgectl match set')"));
        return ExitSuccess;
    }
    const MatchOrder match(order);
    ProblemTable problems(db.connection());
    for (const int id : match.problems()) {
        ProblemRow row;
        bool found = false;
        if (!problems.load(id, &row, &found, &error))
            return context.fail(error);
        Console::out() << id << '\t' << (found ? row.title : QStringLiteral("(no such problem)"))
                       << '\n';
    }
    noteUnnamedSlots(order, match);
    return ExitSuccess;
}

int clearMatch(CommandContext& context)
{
    JudgeDb db;
    QString error;
    if (!context.openDatabase(&db))
        return ExitFailure;
    if (!MatchTable(db.connection()).clear(&error))
        return context.fail(error);
    Console::note(QStringLiteral("the match problem list is empty"));
    return ExitSuccess;
}

// Zero or negative milliseconds mean no time and print as -; other values print as local time to
// the second.
QString localTime(qint64 ms)
{
    return ms > 0
               ? QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
               : QStringLiteral("-");
}

// A match that is not running counts as ended; a nonzero endedMs means it was ended by hand, zero
// that it reached its planned end.
QString stateOf(const MatchRecord& record, qint64 now)
{
    if (record.runningAt(now))
        return QStringLiteral("running");
    return record.endedMs != 0 ? QStringLiteral("ended") : QStringLiteral("ended as planned");
}

int listMatches(CommandContext& context)
{
    JudgeDb db;
    if (!context.openDatabase(&db))
        return ExitFailure;
    QSqlQuery query(db.connection());
    QList<MatchRecord> records;
    QString error;
    if (!MatchRecords::list(query, &records, &error))
        return context.fail(error);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The header is printed even when there is no match, and the note for an empty list goes to
    // standard error, so standard output holds only the table.
    Console::out() << "id\tstart\tplanned end\tend\tfreeze\tmode\tproblems\tstate\n";
    for (const MatchRecord& r : qAsConst(records)) {
        // A freeze of 0 means none; a lifted freeze keeps its time with (lifted) appended.
        const QString freeze =
            r.freezeMs == 0 ? QStringLiteral("-")
                            : localTime(r.freezeMs)
                                  + (r.freezeLifted ? QStringLiteral(" (lifted)") : QString());
        Console::out() << r.id << '\t' << localTime(r.startMs) << '\t' << localTime(r.plannedEndMs)
                       << '\t' << localTime(r.endMs()) << '\t' << freeze << '\t' << r.mode << '\t'
                       << MatchOrder::textOf(r.problems) << '\t' << stateOf(r, now) << '\n';
    }
    if (records.isEmpty())
        Console::note(QStringLiteral("no match was started yet (the administrator starts one in "
                                     "the side panel of the pages)"));
    return ExitSuccess;
}

int unfreezeMatch(CommandContext& context)
{
    bool ok = false;
    // The number is checked before the database is opened, so a malformed argument exits with
    // ExitUsage without opening it.
    const qint64 id = context.argument(0).toLongLong(&ok);
    if (!ok || id < 1)
        return context.usageError(
            QStringLiteral("\"%1\" is not a match number").arg(context.argument(0)));
    JudgeDb db;
    if (!context.openDatabase(&db))
        return ExitFailure;
    QSqlQuery query(db.connection());
    MatchRecord record;
    QString error;
    if (!MatchRecords::load(query, id, &record, &error))
        return context.fail(error);
    // A load that succeeds but finds no row is reported apart from a load error.
    if (!record.exists())
        return context.fail(QStringLiteral("there is no match %1 (judgectl match list)").arg(id));
    if (!MatchRecords::liftFreeze(query, id, &error))
        return context.fail(error);
    Console::note(QStringLiteral("the standings of match %1 are no longer frozen").arg(id));
    return ExitSuccess;
}

} // namespace

void addMatchCommands(CommandLine& commandLine)
{
    Command set;
    set.words = QStringList{QStringLiteral("match"), QStringLiteral("set")};
    set.argumentSyntax = QStringLiteral("ID,ID,...");
    set.summary = QStringLiteral("set the match's problems, in display order");
    set.description = QStringLiteral(
        "The numbers may be separated by commas or blanks. Every problem must exist.");
    // set takes one or more arguments; maxArguments -1 removes the upper bound checked in
    // runCommand.
    set.minArguments = 1;
    set.maxArguments = -1;
    set.run = setMatch;
    commandLine.add(set);

    Command show;
    show.words = QStringList{QStringLiteral("match"), QStringLiteral("show")};
    show.summary = QStringLiteral("show the match's problems (number and title per line)");
    show.run = showMatch;
    commandLine.add(show);

    Command clear;
    clear.words = QStringList{QStringLiteral("match"), QStringLiteral("clear")};
    clear.summary = QStringLiteral("remove the match problem list");
    clear.run = clearMatch;
    commandLine.add(clear);

    Command list = Command::withArguments(
        {QStringLiteral("match"), QStringLiteral("list")}, QString(),
        QStringLiteral("list every match started so far (tab-separated), newest first"), 0,
        listMatches);
    list.description = QStringLiteral(
        "One line per start of a match in the pages: its number (the N of /standing?match=N\n"
        "and of 'judgectl results export --match N'), start, planned end, end (by hand, else\n"
        "the planned one), freeze, match mode, problems and state. Times are local.");
    commandLine.add(list);

    Command unfreeze = Command::withArguments(
        {QStringLiteral("match"), QStringLiteral("unfreeze")}, QStringLiteral("N"),
        QStringLiteral("lift the freeze of match N's standings"), 1, unfreezeMatch);
    unfreeze.description = QStringLiteral(
        "The side panel lifts the freeze of the current match; this lifts it for any match,\n"
        "for instance one followed by another before the results were announced.");
    commandLine.add(unfreeze);
}
