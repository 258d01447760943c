/*
 * Sends judged submissions back to the judge inside one write transaction. choose() selects the
 * solution rows that match the Selection and keeps only those with a final verdict. It also counts
 * them per problem. sendBack() then subtracts those counts from the problem counters, resets the
 * rows to waiting, drops their compiler messages and records them in "rejudges". run() commits
 * only when every step succeeds; otherwise it rolls back.
 */
#include "rejudge.h"

#include "resultcode.h"

#include <QDateTime>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace {

// ids holds the submission ids as text, ready to be joined into an "in (...)" list.
struct Chosen
{
    QStringList ids; // of the submissions with a final verdict
    // Per problem: how many of them, and how many of those accepted.
    QHash<qint64, QPair<int, int>> counts;
    // The number of matched rows whose verdict was not final, such as those still waiting or being
    // judged. They are left as they are.
    int skipped = 0;
};

QString numberList(const QList<qint64>& numbers)
{
    // The ids are numbers, so they can be written into the statement directly without quoting.
    QStringList texts;
    for (const qint64 n : numbers)
        texts << QString::number(n);
    return texts.join(QLatin1Char(','));
}

// The selection as a condition on table solution; no condition selects
// nothing rather than everything.
QString condition(const Rejudge::Selection& selection)
{
    QStringList terms;
    if (!selection.submissions.isEmpty())
        terms << QStringLiteral("id in (%1)").arg(numberList(selection.submissions));
    if (selection.problem)
        terms << QStringLiteral("pid = :pid");
    if (!selection.user.isEmpty())
        terms << QStringLiteral("uid = :uid");
    // A result alone narrows nothing, so it is added only after the emptiness check. A Selection
    // that has only a result therefore also selects nothing.
    if (terms.isEmpty())
        return QStringLiteral("0");
    if (selection.result)
        terms << QStringLiteral("result = :result");
    return terms.join(QStringLiteral(" and "));
}

bool fail(QSqlQuery& query, QString* error)
{
    if (error)
        *error = query.lastError().text();
    return false;
}

bool choose(QSqlQuery& query, const Rejudge::Selection& selection, Chosen* chosen, QString* error)
{
    query.prepare(QStringLiteral("select id, pid, result from solution where ")
                  + condition(selection) + QStringLiteral(" order by id"));
    // Each value is bound only when condition() wrote its placeholder, so the names match exactly.
    if (selection.problem)
        query.bindValue(QStringLiteral(":pid"), *selection.problem);
    if (!selection.user.isEmpty())
        query.bindValue(QStringLiteral(":uid"), selection.user);
    if (selection.result)
        query.bindValue(QStringLiteral(":result"), *selection.result);
    if (!query.exec())
        return fail(query, error);
    while (query.next()) {
        const int result = query.value(2).toInt();
        if (!ResultCode::isFinal(result)) {
            ++chosen->skipped;
            continue;
        }
        chosen->ids << query.value(0).toString();
        // operator[] creates a zeroed pair the first time a problem appears.
        QPair<int, int>& count = chosen->counts[query.value(1).toLongLong()];
        ++count.first;
        if (result == ResultCode::Accepted)
            ++count.second;
    }
    // The select is released before the same query object runs the updates.
    query.finish();
    return true;
}

// The verdicts' part in the counters is taken back, the submissions wait
// again and are marked as sent back.
bool sendBack(QSqlQuery& query, const Chosen& chosen, QString* error)
{
    for (auto it = chosen.counts.cbegin(); it != chosen.counts.cend(); ++it) {
        // coalesce treats a NULL counter as 0. For example, submitted 5 and accepted 2 for a
        // problem with 3 chosen submissions, 1 of them accepted, become 2 and 1.
        query.prepare(QStringLiteral("update problem set submitted = coalesce(submitted, 0) - :n,"
                                     " accepted = coalesce(accepted, 0) - :a where id = :pid"));
        query.bindValue(QStringLiteral(":n"), it.value().first);
        query.bindValue(QStringLiteral(":a"), it.value().second);
        query.bindValue(QStringLiteral(":pid"), it.key());
        if (!query.exec())
            return fail(query, error);
    }
    const QString ids = chosen.ids.join(QLatin1Char(','));
    // All sent-back rows share one UTC request time, with milliseconds.
    const QString requested = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const QStringList statements = {
        QStringLiteral("update solution set result = 0, score = 0, time = 0, memory = 0"
                       " where id in (%1)")
            .arg(ids),
        QStringLiteral("delete from judge_messages where solution in (%1)").arg(ids),
        QStringLiteral("insert or replace into rejudges (solution, requested)"
                       " select id, '%1' from solution where id in (%2)")
            .arg(requested, ids),
    };
    for (const QString& statement : statements) {
        // The first failing statement stops the sequence. run() then rolls back the counter
        // updates already made.
        if (!query.exec(statement))
            return fail(query, error);
    }
    return true;
}

} // namespace

bool Rejudge::run(QSqlQuery& query, const Selection& selection, Outcome* outcome, QString* error)
{
    *outcome = Outcome();
    // The write lock from the start: no verdict lands between the choice
    // and the reset.
    if (!query.exec(QStringLiteral("begin immediate")))
        return fail(query, error);
    Chosen chosen;
    // With nothing final chosen, no update runs and the transaction commits as it is.
    const bool ok = choose(query, selection, &chosen, error)
                    && (chosen.ids.isEmpty() || sendBack(query, chosen, error));
    if (!ok || !query.exec(QStringLiteral("commit"))) {
        // When a step has already failed, fail() has set the error. Only a failed commit takes the
        // message here.
        if (ok && error)
            *error = query.lastError().text();
        query.exec(QStringLiteral("rollback"));
        return false;
    }
    // The outcome holds its counts only after a successful commit. On failure it stays reset.
    outcome->sent = chosen.ids.size();
    outcome->skipped = chosen.skipped;
    return true;
}
