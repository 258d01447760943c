#ifndef JUDGECORE_MATCHRECORD_H
#define JUDGECORE_MATCHRECORD_H

#include <QList>
#include <QString>

class QSqlQuery;

// One match as table "match_records" keeps it: every start of a match makes
// a record, and none is ever removed, so the results of an earlier match
// stay reachable after the next one starts. Times are milliseconds since
// the epoch; 0 means none.
struct MatchRecord
{
    qint64 id = 0; // 0: no match was ever started
    qint64 startMs = 0;
    qint64 plannedEndMs = 0; // the match ends by itself here
    qint64 endedMs = 0;      // ended by hand (or by the next start)
    qint64 freezeMs = 0;     // from here on contestants see the standings as they were
    bool freezeLifted = false;
    QList<int> problems; // the match list, in display order
    int mode = 0;        // the match mode in force at the start
    int penaltyMinutes = 20;
    bool compileErrorPenalty = false;

    bool exists() const { return id > 0; }
    // Where the match window ends: the end by hand, else the planned end;
    // 0 while it is open-ended.
    qint64 endMs() const;
    bool runningAt(qint64 nowMs) const;
    // The freeze time has come and nobody lifted it.
    bool frozenAt(qint64 nowMs) const;
    bool operator==(const MatchRecord& other) const;
    bool operator!=(const MatchRecord& other) const { return !(*this == other); }
};

// The statements on table "match_records", on the connection of the given
// query; false with the database's message.
namespace MatchRecords {

// The newest record; a record that does not exist when there is none.
bool latest(QSqlQuery& query, MatchRecord* record, QString* error);
bool load(QSqlQuery& query, qint64 id, MatchRecord* record, QString* error);
// Every record, newest first.
bool list(QSqlQuery& query, QList<MatchRecord>* records, QString* error);

// Starts a match: a running newest match ends at nowMs, and a new record
// is made from `record` (start, planned end, freeze, mode and the scoring
// rules; its problems are the match list as it stands), in one
// transaction. record->id and record->problems are filled in.
bool start(QSqlQuery& query, MatchRecord* record, qint64 nowMs, QString* error);
// Stores a record as it is (its id aside), for a match known from
// elsewhere (the state file of an older server); record->id is filled in.
bool insert(QSqlQuery& query, MatchRecord* record, QString* error);
// Ends the match by hand at nowMs; a match that has ended already keeps its end.
bool end(QSqlQuery& query, qint64 id, qint64 nowMs, QString* error);
bool liftFreeze(QSqlQuery& query, qint64 id, QString* error);
// The match list of a match that still runs follows the organiser's
// changes, so its standings show the problems its contestants see.
bool followMatchList(QSqlQuery& query, qint64 nowMs, QString* error);

// "1001,1003,1002" and back; entries that are not numbers are left out.
QString problemText(const QList<int>& problems);
QList<int> parseProblems(const QString& text);

} // namespace MatchRecords

#endif // JUDGECORE_MATCHRECORD_H
