/*
 * Implements "rejudge". readSelection turns the options into a Rejudge::Selection: exactly one of
 * a submission list, a problem or a user, plus an optional result filter. rejudge opens the
 * database and passes a QSqlQuery on its connection to Rejudge::run. The count sent back goes to
 * standard output as a bare number, while the explanation and the skipped count go through
 * Console::note.
 */
#include "commandcontext.h"
#include "commandline.h"
#include "commands.h"
#include "console.h"
#include "judgedb.h"
#include "rejudge.h"
#include "resultcode.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QTextStream>

namespace {

// These names are shared by the parsing and by the option definitions at registration, so the two
// cannot disagree.
const QString submissionOption = QStringLiteral("submission");
const QString problemOption = QStringLiteral("problem");
const QString userOption = QStringLiteral("user");
const QString resultOption = QStringLiteral("result");

// "12,15 17": submission numbers.
bool parseNumbers(const CommandContext& context, QList<qint64>* numbers)
{
    // Splits on runs of commas and whitespace and drops empty pieces. "12,15 17" gives 12, 15 and
    // 17, while ",, " gives no entries at all.
    const QStringList entries =
        context.value(submissionOption)
            .split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        bool ok = false;
        const qint64 number = entry.toLongLong(&ok);
        // toLongLong rejects text such as "12a", and numbers below 1 are refused. Duplicates are
        // kept as given.
        if (!ok || number < 1) {
            context.usageError(QStringLiteral("\"%1\" is not a submission number").arg(entry));
            return false;
        }
        numbers->append(number);
    }
    if (numbers->isEmpty()) {
        context.usageError(QStringLiteral("--submission needs at least one number"));
        return false;
    }
    return true;
}

bool readSelection(const CommandContext& context, Rejudge::Selection* selection)
{
    // Counts how many of the three selectors are set, so giving none or two of them is refused
    // alike.
    int chosen = 0;
    for (const QString& option : {submissionOption, problemOption, userOption})
        chosen += context.isSet(option) ? 1 : 0;
    if (chosen != 1) {
        context.usageError(
            QStringLiteral("give exactly one of --submission, --problem and --user"));
        return false;
    }
    std::optional<int> problem;
    std::optional<int> result;
    // --problem must lie between 1 and 999999999. --result must lie between ResultCode::Accepted
    // and the last code in the result table.
    if (!context.intOption(problemOption, 1, 999999999, &problem)
        || !context.intOption(resultOption, ResultCode::Accepted, ResultCode::TableSize - 1,
                              &result))
        return false;
    selection->problem = problem;
    selection->result = result;
    selection->user = context.value(userOption);
    // An option that is set but empty, such as --user "", is refused.
    if (context.isSet(userOption) && selection->user.isEmpty()) {
        context.usageError(QStringLiteral("--user needs a name"));
        return false;
    }
    // The numbers are parsed only when --submission was given.
    return !context.isSet(submissionOption) || parseNumbers(context, &selection->submissions);
}

int rejudge(CommandContext& context)
{
    Rejudge::Selection selection;
    if (!readSelection(context, &selection))
        return ExitUsage;
    JudgeDb db;
    if (!context.openDatabase(&db))
        return ExitFailure;
    QSqlQuery query(db.connection());
    Rejudge::Outcome outcome;
    QString error;
    if (!Rejudge::run(query, selection, &outcome, &error))
        return context.fail(error + QStringLiteral("; nothing was sent back"));
    // The count goes out alone on standard output so scripts can read it.
    Console::out() << outcome.sent << '\n';
    Console::note(QStringLiteral("sent %1 submission(s) back to the judge; they wait behind "
                                 "every new submission")
                      .arg(outcome.sent));
    if (outcome.skipped > 0)
        Console::note(QStringLiteral("%1 more were waiting or being judged already and are left "
                                     "as they are")
                          .arg(outcome.skipped));
    return ExitSuccess;
}

} // namespace

void addRejudgeCommand(CommandLine& commandLine)
{
    Command definition;
    definition.words = QStringList{QStringLiteral("rejudge")};
    definition.argumentSyntax =
        QStringLiteral("(--submission N[,N...] | --problem N | --user NAME) [--result CODE]");
    definition.summary = QStringLiteral("send judged submissions back to the judge");
    definition.description = QStringLiteral(
        "The chosen submissions that have a verdict wait for the judge again (\"等待测评\" in\n"
        "the status list) and are judged after every submission not yet judged, so judging a\n"
        "whole problem again during a contest does not delay anybody's new verdict. Their\n"
        "part in the problem's counters is taken back at once and counted again with the new\n"
        "verdict. Prints the number sent back; submissions still waiting or being judged are\n"
        "left as they are. --result CODE takes only those whose verdict is CODE (4 accepted,\n"
        "6 wrong answer, 14 data error, ...).");
    definition.options = {
        QCommandLineOption(submissionOption, QStringLiteral("these submissions"),
                           QStringLiteral("N,N")),
        QCommandLineOption(problemOption, QStringLiteral("every submission of this problem"),
                           QStringLiteral("N")),
        QCommandLineOption(userOption, QStringLiteral("every submission of this user"),
                           QStringLiteral("NAME")),
        QCommandLineOption(resultOption, QStringLiteral("only those with this result code"),
                           QStringLiteral("CODE")),
    };
    definition.run = rejudge;
    commandLine.add(definition);
}
