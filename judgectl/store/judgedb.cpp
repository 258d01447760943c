/*
 * Opens or creates the judge's SQLite database through one named Qt connection per JudgeDb, and
 * provides the write-transaction guard and statement helpers that the table classes build on. open
 * checks, in order, that the path is a file, that it reads as SQLite, and that the shared tables
 * exist, and then adds any missing web tables. create first makes an empty owner-only file and
 * then writes the schema into it; on failure it removes the file and SQLite's side files again.
 * connect must succeed before any query, and disconnect, which the destructor also calls, closes
 * the connection and unregisters its name.
 */
#include "judgedb.h"

#include "judgeschema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Writers of the web server or the judge hold the lock for milliseconds;
// waiting this long means something is stuck.
const char* const busyTimeoutOption = "QSQLITE_BUSY_TIMEOUT=10000";

// The tables every judge database has; open rejects a file that lacks any one of them. The list is
// built once, on first use.
const QStringList& sharedTables()
{
    static const QStringList tables = {QStringLiteral("users"), QStringLiteral("problem"),
                                       QStringLiteral("solution"), QStringLiteral("match")};
    return tables;
}

// Removes the database together with the files SQLite keeps beside it; suffixes with no file are
// simply skipped.
void removeDatabaseFiles(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

} // namespace

// The object's address in hex makes the Qt connection name unique among JudgeDb objects alive at
// once, for example "judgectl-7ffd1234" for an object at 0x7ffd1234.
JudgeDb::JudgeDb()
    : m_connectionName(QStringLiteral("judgectl-%1").arg(quintptr(this), 0, 16))
{
}

JudgeDb::~JudgeDb()
{
    disconnect();
}

bool JudgeDb::connect(const QString& path, QString* error)
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(path);
    m_db.setConnectOptions(QLatin1String(busyTimeoutOption));
    if (!m_db.open()) {
        *error = QStringLiteral("cannot open %1: %2").arg(path, m_db.lastError().text());
        // Unregisters the name again so that a later connect on this object can add it afresh.
        disconnect();
        return false;
    }
    m_path = path;
    return true;
}

void JudgeDb::disconnect()
{
    // Invalid when connect never ran or disconnect already did, so a second call does nothing.
    if (!m_db.isValid())
        return;
    m_db.close();
    // The handle is dropped before removeDatabase, because Qt warns when a connection is removed
    // while a QSqlDatabase still refers to it.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool JudgeDb::open(const QString& path, QString* error)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        *error = QStringLiteral("%1 does not exist (create a judge database with 'judgectl init')")
                     .arg(path);
        return false;
    }
    if (!info.isFile()) {
        *error = QStringLiteral("%1 is not a file").arg(path);
        return false;
    }
    if (!connect(path, error))
        return false;
    // Reading the schema is the first access that tells a database from
    // any other file.
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("select count(*) from sqlite_master"))) {
        *error =
            QStringLiteral("%1 is not a SQLite database: %2").arg(path, query.lastError().text());
        return false;
    }
    for (const QString& table : sharedTables()) {
        if (!hasTable(table)) {
            *error = QStringLiteral("%1 is not a judge database (it has no table \"%2\")")
                         .arg(path, table);
            return false;
        }
    }
    // A database of an older version gets what the commands rely on.
    QString schemaError;
    if (!JudgeSchema::ensureWebTables(query, &schemaError)) {
        *error = QStringLiteral("cannot add the missing tables to %1: %2").arg(path, schemaError);
        return false;
    }
    return true;
}

bool JudgeDb::create(const QString& path, QString* error)
{
    const QFileInfo info(path);
    // A dangling symlink reports exists() as false but isSymLink() as true, so both checks are
    // needed to refuse every existing name.
    if (info.exists() || info.isSymLink()) {
        *error = QStringLiteral("%1 exists; judgectl init never overwrites a file").arg(path);
        return false;
    }
    if (!info.dir().exists()) {
        *error = QStringLiteral("the folder %1 does not exist").arg(info.path());
        return false;
    }
    // Readable by its owner only: it holds every program and password hash.
    // SQLite gives its journal files the database file's permissions.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // O_EXCL fails the open if a file appeared at the path after the checks above, so no existing
    // file is truncated. The empty file is closed at once, and SQLite then treats it as a new
    // database.
    if (fd < 0) {
        *error = QStringLiteral("cannot create %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    ::close(fd);
    if (!connect(path, error)) {
        // connect has already disconnected on failure; only the files remain to be removed.
        removeDatabaseFiles(path);
        return false;
    }
    QString schemaError;
    if (!JudgeSchema::create(m_db, &schemaError)) {
        *error = QStringLiteral("cannot create the tables in %1: %2").arg(path, schemaError);
        // The connection is closed before its files are removed.
        disconnect();
        removeDatabaseFiles(path);
        return false;
    }
    return true;
}

bool JudgeDb::hasTable(const QString& name) const
{
    return m_db.tables().contains(name);
}

WriteTransaction::WriteTransaction(QSqlDatabase& db)
    : m_db(db)
{
}

WriteTransaction::~WriteTransaction()
{
    // Set only between a successful begin and a successful commit, so a transaction that was never
    // begun gets no rollback.
    if (m_open) {
        QSqlQuery query(m_db);
        query.exec(QStringLiteral("rollback"));
    }
}

bool WriteTransaction::begin(QString* error)
{
    // "immediate" takes the write lock now, waiting up to the busy timeout, instead of at the
    // first write.
    if (!Sql::run(m_db, QStringLiteral("begin immediate"), {}, error))
        return false;
    m_open = true;
    return true;
}

bool WriteTransaction::commit(QString* error)
{
    if (!Sql::run(m_db, QStringLiteral("commit"), {}, error))
        return false;
    // Cleared only after a successful commit, so a failed commit still gets rolled back by the
    // destructor.
    m_open = false;
    return true;
}

bool Sql::run(QSqlQuery& query, const QString& statement, const QVariantList& values,
              QString* error)
{
    if (!query.prepare(statement)) {
        *error = query.lastError().text();
        return false;
    }
    // Values bind positionally, so the list must match the order of the statement's "?"
    // placeholders.
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    return true;
}

bool Sql::run(QSqlDatabase& db, const QString& statement, const QVariantList& values,
              QString* error)
{
    // Uses a fresh query for each statement; use the other overload when the caller needs to read
    // rows or row counts afterwards.
    QSqlQuery query(db);
    return run(query, statement, values, error);
}
