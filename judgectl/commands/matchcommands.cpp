#include "commandcontext.h"
#include "commandline.h"
#include "commands.h"
#include "console.h"
#include "judgedb.h"
#include "matchtable.h"
#include "problemtable.h"

#include <QRegularExpression>
#include <QTextStream>

namespace {

// "1001,1003,1002" or "1001 1003 1002": numbers, each once.
bool parseList(const CommandContext& context, QList<int>* ids)
{
    const QStringList entries =
        context.arguments()
            .join(QLatin1Char(','))
            .split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        bool ok = false;
        const int id = entry.toInt(&ok);
        if (!ok || id < 1) {
            context.usageError(QStringLiteral("\"%1\" is not a problem number").arg(entry));
            return false;
        }
        if (ids->contains(id)) {
            context.usageError(QStringLiteral("problem %1 is listed twice").arg(id));
            return false;
        }
        ids->append(id);
    }
    if (ids->isEmpty()) {
        context.usageError(QStringLiteral("no problem numbers"));
        return false;
    }
    return true;
}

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
    WriteTransaction transaction(db.connection());
    QStringList missing;
    QString error;
    if (!transaction.begin(&error) || !missingProblems(problems, ids, &missing, &error))
        return context.fail(error);
    if (!missing.isEmpty())
        return context.fail(QStringLiteral("there is no problem %1; the match list is unchanged")
                                .arg(missing.join(QStringLiteral(", "))));
    if (!MatchTable(db.connection()).setProblems(ids, &error) || !transaction.commit(&error))
        return context.fail(error);
    Console::note(QStringLiteral("the match has %1 problem(s): %2")
                      .arg(ids.size())
                      .arg(MatchTable::orderText(ids)));
    return ExitSuccess;
}

int showMatch(CommandContext& context)
{
    JudgeDb db;
    if (!context.openDatabase(&db))
        return ExitFailure;
    QString order;
    QString error;
    MatchTable match(db.connection());
    if (!match.order(&order, &error))
        return context.fail(error);
    if (order.isEmpty()) {
        Console::note(QStringLiteral("no match problem list (set one with 'judgectl match set')"));
        return ExitSuccess;
    }
    ProblemTable problems(db.connection());
    for (const QString& entry : order.split(QLatin1Char(','))) {
        ProblemRow row;
        bool found = false;
        bool isNumber = false;
        const int id = entry.trimmed().toInt(&isNumber);
        if (isNumber && !problems.load(id, &row, &found, &error))
            return context.fail(error);
        Console::out() << entry.trimmed() << '\t'
                       << (found ? row.title : QStringLiteral("(no such problem)")) << '\n';
    }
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

} // namespace

void addMatchCommands(CommandLine& commandLine)
{
    Command set;
    set.words = QStringList{QStringLiteral("match"), QStringLiteral("set")};
    set.argumentSyntax = QStringLiteral("ID,ID,...");
    set.summary = QStringLiteral("set the match's problems, in display order");
    set.description = QStringLiteral(
        "The numbers may be separated by commas or blanks. Every problem must exist.");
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
}
