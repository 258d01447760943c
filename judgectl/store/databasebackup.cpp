#include "databasebackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sqlite3.h>

namespace {

// One SQLite connection, closed with the object.
class Connection
{
public:
    Connection(const QString& path, int flags)
    {
        m_status = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
        if (m_status == SQLITE_OK)
            sqlite3_busy_timeout(m_db, 10000);
    }
    ~Connection() { sqlite3_close_v2(m_db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool isOpen() const { return m_status == SQLITE_OK; }
    sqlite3* handle() const { return m_db; }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

    // The first column of the first row as text; empty when it fails.
    QString text(const char* sql) const
    {
        sqlite3_stmt* statement = nullptr;
        QString value;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            value =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        return value;
    }

private:
    sqlite3* m_db = nullptr;
    int m_status = SQLITE_ERROR;
};

// All pages in one step: one read transaction on the source from the first
// page to the last, so the copy is one moment of the database.
bool copyPages(const Connection& from, const Connection& to, QString* error)
{
    sqlite3_backup* backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!backup) {
        *error = to.error();
        return false;
    }
    int status = SQLITE_OK;
    // A writer holding the lock at the first moment makes the step busy:
    // try again for a while rather than fail.
    for (int attempt = 0; attempt < 100; ++attempt) {
        status = sqlite3_backup_step(backup, -1);
        if (status != SQLITE_BUSY && status != SQLITE_LOCKED)
            break;
        sqlite3_sleep(100);
    }
    sqlite3_backup_finish(backup);
    if (status != SQLITE_DONE) {
        *error = QString::fromUtf8(sqlite3_errstr(status));
        return false;
    }
    return true;
}

bool checkCopy(const QString& path, DatabaseBackup::Summary* summary, QString* error)
{
    // Read and write: only a connection that may write removes the log
    // files of a write-ahead-log database when it closes.
    const Connection copy(path, SQLITE_OPEN_READWRITE);
    const QString check = copy.isOpen() ? copy.text("pragma integrity_check") : copy.error();
    if (check != QLatin1String("ok")) {
        *error = QStringLiteral("the copy is damaged: %1").arg(check);
        return false;
    }
    summary->submissions = copy.text("select count(*) from solution").toInt();
    summary->users = copy.text("select count(*) from users").toInt();
    summary->problems = copy.text("select count(*) from problem").toInt();
    return true;
}

} // namespace

bool DatabaseBackup::copy(const QString& source, const QString& target, Summary* summary,
                          QString* error)
{
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() || targetInfo.isSymLink()) {
        *error = QStringLiteral("%1 exists; a backup never overwrites a file").arg(target);
        return false;
    }
    if (!targetInfo.dir().exists()) {
        *error = QStringLiteral("the folder %1 does not exist").arg(targetInfo.path());
        return false;
    }
    QTemporaryFile partial(targetInfo.absoluteFilePath() + QStringLiteral(".partial-XXXXXX"));
    if (!partial.open()) {
        *error =
            QStringLiteral("cannot write in %1: %2").arg(targetInfo.path(), partial.errorString());
        return false;
    }
    partial.close();
    {
        const Connection from(source, SQLITE_OPEN_READONLY);
        const Connection to(partial.fileName(), SQLITE_OPEN_READWRITE);
        if (!from.isOpen() || !to.isOpen()) {
            *error = from.isOpen() ? to.error() : from.error();
            return false;
        }
        if (!copyPages(from, to, error))
            return false;
    }
    const bool checked = checkCopy(partial.fileName(), summary, error);
    // The copy's log files exist only while it is open; none may be left.
    for (const char* suffix : {"-wal", "-shm"})
        QFile::remove(partial.fileName() + QLatin1String(suffix));
    if (!checked)
        return false;
    if (!QFile::rename(partial.fileName(), targetInfo.absoluteFilePath())) {
        *error = QStringLiteral("cannot name the copy %1").arg(target);
        return false;
    }
    partial.setAutoRemove(false);
    summary->bytes = QFileInfo(target).size();
    return true;
}
