#ifndef JUDGEDB_DATABASELOCATION_H
#define JUDGEDB_DATABASELOCATION_H

#include <QList>
#include <QPair>
#include <QString>

class QSqlDatabase;

// Where the judge database lives, as the judge settings' "database" value
// (and judgectl's --db) names it: a PostgreSQL connection URI
//
//   postgresql://USER@HOST:PORT/DBNAME?sslmode=verify-full
//
// ("postgres://" as well; the port defaults to 5432, an empty host is the
// server's local socket, a socket folder is written percent-encoded:
// postgresql://judge@%2Fvar%2Frun%2Fpostgresql/contest), or else the path of
// a SQLite file. The URI never holds a password: libpq reads it from the
// password file itself (PGPASSFILE, else ~/.pgpass), so neither the
// settings store, the process list nor a log line ever shows one.
//
// A value that is neither (another scheme, a password, a parameter the
// judge does not pass on, several hosts) names no database: the caller
// says why instead of creating a SQLite file called "mysql://...".
class DatabaseLocation
{
public:
    enum class Backend { None, SQLite, PostgreSQL };

    // One URI parameter, percent-decoded: ("sslmode", "verify-full").
    using Parameter = QPair<QString, QString>;

    // Names no database.
    DatabaseLocation() = default;

    // The location a setting names; one that names none (Backend::None)
    // with the reason in *error.
    static DatabaseLocation fromSetting(const QString& setting, QString* error);

    bool isValid() const { return m_backend != Backend::None; }
    Backend backend() const { return m_backend; }
    // Qt's driver for it: "QSQLITE" or "QPSQL" (empty when invalid).
    QString driverName() const;

    // SQLite: the file, as given.
    const QString& filePath() const { return m_path; }
    // PostgreSQL; an empty host name is the local socket.
    const QString& hostName() const { return m_host; }
    int port() const { return m_port; }
    const QString& databaseName() const { return m_database; }
    const QString& userName() const { return m_user; }
    const QList<Parameter>& parameters() const { return m_parameters; }

    // The same location with a relative SQLite path taken from folder; a
    // server location as it is.
    DatabaseLocation resolvedAgainst(const QString& folder) const;

    // The setting that names this location: the path, or the URI spelt
    // the one way (postgresql://, the port written out, the parameters in
    // the order given). fromSetting(setting()) gives this location again.
    QString setting() const;

    // Prepares a connection of driverName() (made by the caller with
    // QSqlDatabase::addDatabase) for this location. lockWaitMs: how long
    // one statement waits for a lock another connection holds before it
    // fails as busy (SQLite's busy timeout, PostgreSQL's lock_timeout).
    void configure(QSqlDatabase& connection, int lockWaitMs) const;
    // The driver's connect options that configure() sets.
    QString connectOptions(int lockWaitMs) const;

    bool operator==(const DatabaseLocation& other) const;
    bool operator!=(const DatabaseLocation& other) const { return !(*this == other); }

private:
    static DatabaseLocation parseUri(const QString& uri, int schemeLength, QString* error);
    bool parseAuthority(const QString& authority, QString* error);
    bool parseParameters(const QString& query, QString* error);

    Backend m_backend = Backend::None;
    QString m_path;
    QString m_host;
    int m_port = 5432;
    QString m_database;
    QString m_user;
    QList<Parameter> m_parameters;
};

#endif // JUDGEDB_DATABASELOCATION_H
