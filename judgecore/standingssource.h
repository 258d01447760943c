#ifndef JUDGECORE_STANDINGSSOURCE_H
#define JUDGECORE_STANDINGSSOURCE_H

#include "matchrecord.h"
#include "standings.h"

#include <QString>
#include <QVector>

class QSqlQuery;

// Where the standings of a match come from: its record and its
// submissions in the judge database. Shared by the pages and the
// organiser's exports, so both read the same rows the same way.
namespace StandingsSource {

// The rules of a match as its record keeps them. A viewer who sees the
// board frozen (everybody but the administrator, until the freeze is
// lifted) gets frozenFromMs set.
Standings::Rules rulesOf(const MatchRecord& record, const QString& administrator, bool frozenView);

// The submissions that can take part: to the rules' problems, made
// inside the window (the freeze aside), in submission order. Runs on the
// connection of the query; false with the database's message.
bool load(QSqlQuery& query, const Standings::Rules& rules, QVector<Standings::Submission>* rows,
          QString* error);

// A stored "yyyy-MM-dd hh:mm:ss" local time in ms since the epoch, and
// back; false when it does not parse. The window's bounds in the stored
// form, so the database can select by them: its start (the second of
// startMs) and the first second after its end.
bool storedTimeMs(const QString& text, qint64* ms);
QString storedTime(qint64 ms);
QString windowFrom(const Standings::Rules& rules);
QString windowBefore(const Standings::Rules& rules);

} // namespace StandingsSource

#endif // JUDGECORE_STANDINGSSOURCE_H
