#ifndef JUDGEDB_MATCHRECORDS_H
#define JUDGEDB_MATCHRECORDS_H

#include "matchrecord.h"

#include <QList>
#include <QString>

class QSqlQuery;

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

} // namespace MatchRecords

#endif // JUDGEDB_MATCHRECORDS_H
