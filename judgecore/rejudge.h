#ifndef JUDGECORE_REJUDGE_H
#define JUDGECORE_REJUDGE_H

#include <QList>
#include <QString>

#include <optional>

class QSqlQuery;

// Sending judged submissions back to the judge. The submissions chosen
// by the selection that have a final verdict are set to "waiting" again
// (result 0, score, time and memory 0, the judge's message dropped) and
// noted in table "rejudges", so the judge takes them only after every
// fresh submission. Their part in the problem counters (one submitted,
// one accepted for a 4) is taken back in the same transaction, so the
// counters stay what a recount gives however often a submission is
// judged again. Submissions that wait or are being judged are left alone:
// they are on their way already.
namespace Rejudge {

struct Selection
{
    QList<qint64> submissions; // by number
    std::optional<int> problem;
    QString user; // empty: any
    // Only submissions whose verdict is this result code.
    std::optional<int> result;
};

struct Outcome
{
    int sent = 0;    // sent back to the judge
    int skipped = 0; // selected but still waiting or being judged
};

// Runs on the connection of the query, in one write transaction. False
// with the database's message; nothing changed then.
bool run(QSqlQuery& query, const Selection& selection, Outcome* outcome, QString* error);

} // namespace Rejudge

#endif // JUDGECORE_REJUDGE_H
