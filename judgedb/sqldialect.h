#ifndef JUDGEDB_SQLDIALECT_H
#define JUDGEDB_SQLDIALECT_H

#include "databaselocation.h"

#include <QString>
#include <QStringList>

class QSqlDriver;

// What the judge's SQL must say differently on SQLite and on PostgreSQL.
// Everything else is written once, in the SQL both accept:
//   - "limit N offset M", never "limit M,N"; 1=1 and 1=0, never a bare 1 or 0
//     as a condition; no "in ()" (an empty list selects nothing without asking);
//   - the column names "user", "desc" and "freeze" always quoted (PostgreSQL
//     reads a bare user as the session's role, silently);
//   - "insert ... returning id" for a new row's number, "on conflict (...) do
//     update" for a row that may exist;
//   - 0/1 integers for flags, and no comparison as a selected value (PostgreSQL
//     returns true/false, SQLite 1/0);
//   - an ORDER BY that leaves no tie in every statement whose rows arrive in an
//     order, so both back ends hand out the same rows in the same order.
class SqlDialect
{
public:
    using Backend = DatabaseLocation::Backend;

    explicit SqlDialect(Backend backend);
    // The dialect of a connection's driver (QSqlDatabase::driver(),
    // QSqlQuery::driver()); Backend::None for another or no driver.
    static SqlDialect of(const QSqlDriver* driver);

    Backend backend() const { return m_backend; }
    bool isPostgres() const { return m_backend == Backend::PostgreSQL; }

    enum class ColumnType {
        Id,      // the table's number, given by the database when not written
        Integer, // 64 bits on both (times in ms since the epoch, bytes)
        Text,    // compared and sorted by code point, as SQLite does
        Blob,
    };
    // The type of a column in "create table", constraints included for Id.
    QString columnType(ColumnType type) const;

    // The default of a column holding its row's insertion time as local
    // "yyyy-MM-dd hh:mm:ss", for writers from outside that leave it out. On
    // PostgreSQL it would be the server's clock, so there is none: the
    // programs write the time themselves.
    QString localTimeDefault() const;

    // Starts a write transaction. SQLite takes the write lock at once, so the
    // transaction never fails half-way for another writer; PostgreSQL runs
    // it serializable: it sees what it would see alone, or fails as busy and
    // runs again (BusyPolicy). Commit through QSqlDatabase::commit(), which
    // notices a PostgreSQL commit that turned into a rollback.
    QString beginWrite() const;

    // Once, outside a transaction, on a new database: SQLite's write-ahead
    // log lets the pages read while the judge writes.
    QStringList databaseSetup() const;
    // On every new connection: what bounds the memory it keeps (SQLite's
    // page cache in KiB and the bytes of the file it maps).
    QStringList connectionSetup(int cacheKiB, qint64 mapBytes) const;

    // One row per column of the table bound to :table, its name first, in
    // the table's order.
    QString tableColumns() const;
    // The largest id the table's Id column ever gave out or was given (the
    // table bound to :table); 0 when none.
    QString lastIssuedId() const;
    // After rows were copied in with their ids: the Id column of the table
    // (bound to :table as well) goes on after every id in it and after
    // :floor, so no copied number is ever given out again.
    QStringList moveIdsPast(const QString& table) const;

    // The match list: the text of the first row of table "match". judgectl
    // keeps one row; of several (a hand edit), SQLite's first is the one
    // inserted first, as ever, and PostgreSQL, which keeps no such order,
    // takes the smallest text, so that the choice is still the same every time.
    QString matchOrderText() const;

    // One value that changes whenever anyone committed a change. SQLite
    // counts only commits of other connections, so ask on a connection that
    // never writes.
    QString changeVersion() const;

    // An identifier in double quotes, as both read it.
    static QString quoted(const QString& identifier);

    // The OFFSET of a page of pageSize rows: page 1 starts at 0, and a page
    // before the first is the first (SQLite reads a negative offset as 0,
    // PostgreSQL refuses it).
    static qint64 rowOffset(int pageSize, qint64 pageNumber);

private:
    Backend m_backend;
};

#endif // JUDGEDB_SQLDIALECT_H
