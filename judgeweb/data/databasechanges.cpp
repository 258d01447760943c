#include "databasechanges.h"

#include <QMutexLocker>

#include <sqlite3.h>

DatabaseChanges::DatabaseChanges(const QString& databaseFile)
    : m_file(databaseFile)
{
}

DatabaseChanges::~DatabaseChanges()
{
    sqlite3_close_v2(m_connection);
}

quint64 DatabaseChanges::version()
{
    QMutexLocker locker(&m_lock);
    // A new connection's numbers say nothing about the old one's.
    const bool newConnection = !m_connection;
    qint64 dataVersion = 0;
    if (!probe(&dataVersion) || newConnection || dataVersion != m_lastDataVersion)
        ++m_version;
    m_lastDataVersion = dataVersion;
    return m_version;
}

// SQLite's data version of this connection: it differs from the previous
// answer exactly when another connection committed in between.
bool DatabaseChanges::probe(qint64* dataVersion)
{
    if (!m_connection) {
        // Read-only and never creating the file: a missing database stays
        // missing for the pages too.
        const int opened = sqlite3_open_v2(m_file.toUtf8().constData(), &m_connection,
                                           SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr);
        if (opened != SQLITE_OK) {
            sqlite3_close_v2(m_connection);
            m_connection = nullptr;
            return false;
        }
    }
    sqlite3_stmt* statement = nullptr;
    bool ok = sqlite3_prepare_v2(m_connection, "pragma data_version", -1, &statement, nullptr)
                  == SQLITE_OK
              && sqlite3_step(statement) == SQLITE_ROW;
    if (ok)
        *dataVersion = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    if (!ok) {
        // Perhaps the file was replaced: start over with a new connection.
        sqlite3_close_v2(m_connection);
        m_connection = nullptr;
    }
    return ok;
}
