/*
 * Reads and writes rows of match_records through a QSqlQuery the caller supplies. Every statement
 * goes through exec, which prepares it, binds the values in order and, on failure, hands the
 * driver's message to fail. Reads share one column list and readRecord, which decodes those
 * columns by position. start closes the running match and inserts the new one in one transaction,
 * then reloads the new row.
 */
#include "matchrecords.h"

#include "matchorder.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// readRecord reads these by index, so their order must match its positions; a null ended reads as
// 0, meaning the match has not ended.
const char* const recordColumns = "id, started, planned_end, coalesce(ended, 0), freeze,"
                                  " freeze_lifted, problems, mode, penalty_minutes,"
                                  " compile_error_penalty";

MatchRecord readRecord(const QSqlQuery& query)
{
    MatchRecord record;
    record.id = query.value(0).toLongLong();
    record.startMs = query.value(1).toLongLong();
    record.plannedEndMs = query.value(2).toLongLong();
    record.endedMs = query.value(3).toLongLong();
    record.freezeMs = query.value(4).toLongLong();
    // Flags are stored as 0/1 integers and read back as any nonzero value.
    record.freezeLifted = query.value(5).toInt() != 0;
    // Copied from table "match" as it stood, hand edits and all.
    record.problems = MatchOrder(query.value(6).toString()).problems();
    record.mode = query.value(7).toInt();
    record.penaltyMinutes = query.value(8).toInt();
    record.compileErrorPenalty = query.value(9).toInt() != 0;
    return record;
}

// Always returns false so callers can return it directly; a null error pointer just drops the
// message.
bool fail(const QSqlQuery& query, QString* error)
{
    if (error)
        *error = query.lastError().text();
    return false;
}

bool exec(QSqlQuery& query, const QString& statement, const QVariantList& values, QString* error)
{
    if (!query.prepare(statement))
        return fail(query, error);
    for (const QVariant& value : values)
        query.addBindValue(value);
    // Returns true on success; the message is stored only when exec fails.
    return query.exec() || fail(query, error);
}

// One record by a condition; a record that does not exist when none matches.
bool loadWhere(QSqlQuery& query, const QString& condition, const QVariantList& values,
               MatchRecord* record, QString* error)
{
    *record = MatchRecord();
    // The record is reset beforehand, so a query matching no row still returns true with a default
    // record. condition is pasted into the SQL text, while values bind to its placeholders;
    // ordering by id descending with limit 1 picks the newest match.
    if (!exec(query,
              QStringLiteral("select %1 from match_records where %2 order by id desc limit 1")
                  .arg(QLatin1String(recordColumns), condition),
              values, error))
        return false;
    if (query.next())
        *record = readRecord(query);
    // finish releases the result so the same query can run the next statement, such as the load
    // that follows commit in start.
    query.finish();
    return true;
}

// The update touches only the newest row, and only while it is open and before its planned end (0
// means no planned end). Through &&, the insert runs only after the update succeeds. It sets
// freeze_lifted to 0 and copies the match list text, or '' when table match has no row.
bool insertRecord(QSqlQuery& query, const MatchRecord& record, qint64 nowMs, QString* error)
{
    // The newest match ends here unless it has ended already.
    return exec(query,
                QStringLiteral("update match_records set ended = ? where id ="
                               " (select max(id) from match_records) and ended is null"
                               " and (planned_end = 0 or planned_end > ?)"),
                {nowMs, nowMs}, error)
           && exec(query,
                   QStringLiteral("insert into match_records (started, planned_end, freeze,"
                                  " freeze_lifted, problems, mode, penalty_minutes,"
                                  " compile_error_penalty) values (?, ?, ?, 0,"
                                  " coalesce((select orderid from match limit 1), ''), ?, ?, ?)"),
                   {record.startMs, record.plannedEndMs, record.freezeMs, record.mode,
                    record.penaltyMinutes, record.compileErrorPenalty ? 1 : 0},
                   error);
}

} // namespace

bool MatchRecords::latest(QSqlQuery& query, MatchRecord* record, QString* error)
{
    return loadWhere(query, QStringLiteral("1"), {}, record, error);
}

bool MatchRecords::load(QSqlQuery& query, qint64 id, MatchRecord* record, QString* error)
{
    return loadWhere(query, QStringLiteral("id = ?"), {id}, record, error);
}

bool MatchRecords::list(QSqlQuery& query, QList<MatchRecord>* records, QString* error)
{
    records->clear();
    if (!exec(query,
              QStringLiteral("select %1 from match_records order by id desc")
                  .arg(QLatin1String(recordColumns)),
              {}, error))
        return false;
    while (query.next())
        records->append(readRecord(query));
    query.finish();
    return true;
}

// begin immediate takes the write lock before the update and insert. exec only reports a failure,
// so each failure after it is rolled back here by hand.
bool MatchRecords::start(QSqlQuery& query, MatchRecord* record, qint64 nowMs, QString* error)
{
    if (!exec(query, QStringLiteral("begin immediate"), {}, error))
        return false;
    if (!insertRecord(query, *record, nowMs, error)) {
        query.exec(QStringLiteral("rollback"));
        return false;
    }
    // Read before commit, because the commit statement on the same query replaces the last insert
    // id.
    const qint64 id = query.lastInsertId().toLongLong();
    if (!exec(query, QStringLiteral("commit"), {}, error)) {
        query.exec(QStringLiteral("rollback"));
        return false;
    }
    // Reloading fills record->id and the problems the insert copied from table match.
    return load(query, id, record, error);
}

bool MatchRecords::insert(QSqlQuery& query, MatchRecord* record, QString* error)
{
    // An endedMs of 0 is stored as null, the value the other statements test for an open match.
    // The problems are written back through textOf.
    if (!exec(query,
              QStringLiteral("insert into match_records (started, planned_end, ended, freeze,"
                             " freeze_lifted, problems, mode, penalty_minutes,"
                             " compile_error_penalty) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {record->startMs, record->plannedEndMs,
               record->endedMs != 0 ? QVariant(record->endedMs) : QVariant(), record->freezeMs,
               record->freezeLifted ? 1 : 0, MatchOrder::textOf(record->problems), record->mode,
               record->penaltyMinutes, record->compileErrorPenalty ? 1 : 0},
              error))
        return false;
    record->id = query.lastInsertId().toLongLong();
    return true;
}

bool MatchRecords::end(QSqlQuery& query, qint64 id, qint64 nowMs, QString* error)
{
    // ended is set only while it is null and the planned end is still ahead, so an ended or
    // expired match keeps its end. An unknown id changes no row and still returns true.
    return exec(query,
                QStringLiteral("update match_records set ended = ? where id = ? and ended is null"
                               " and (planned_end = 0 or planned_end > ?)"),
                {nowMs, id, nowMs}, error);
}

bool MatchRecords::liftFreeze(QSqlQuery& query, qint64 id, QString* error)
{
    return exec(query, QStringLiteral("update match_records set freeze_lifted = 1 where id = ?"),
                {id}, error);
}

bool MatchRecords::followMatchList(QSqlQuery& query, qint64 nowMs, QString* error)
{
    // Only the newest record, while open and before its planned end, takes the current match list;
    // every other record keeps the list it had.
    return exec(query,
                QStringLiteral("update match_records set problems ="
                               " coalesce((select orderid from match limit 1), '') where id ="
                               " (select max(id) from match_records) and ended is null"
                               " and (planned_end = 0 or planned_end > ?)"),
                {nowMs}, error);
}
