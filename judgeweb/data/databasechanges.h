#ifndef DATA_DATABASECHANGES_H
#define DATA_DATABASECHANGES_H

#include <QMutex>
#include <QString>

struct sqlite3;

// Notices commits to an SQLite database file by anyone: the judging
// program, other connections of this process, any other writer. It keeps a
// read-only connection of its own that never writes, so every commit is
// one by "another connection" and moves SQLite's data version.
//
// Each call of version() asks SQLite once (a cheap look at the shared
// write-ahead index, no statement of the pages) and returns a number that
// grows whenever the file changed since the previous call. A file that
// cannot be opened counts as changed at every call, so nothing derived from
// it is ever taken for current. Safe to call from any thread.
class DatabaseChanges
{
public:
    explicit DatabaseChanges(const QString& databaseFile);
    ~DatabaseChanges();
    DatabaseChanges(const DatabaseChanges&) = delete;
    DatabaseChanges& operator=(const DatabaseChanges&) = delete;

    quint64 version();

private:
    bool probe(qint64* dataVersion);

    const QString m_file;
    QMutex m_lock;
    sqlite3* m_connection = nullptr;
    qint64 m_lastDataVersion = -1;
    quint64 m_version = 0;
};

#endif // DATA_DATABASECHANGES_H
