#ifndef JUDGECTL_JUDGEDB_H
#define JUDGECTL_JUDGEDB_H

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

class QSqlQuery;

// The judge database file as the tool uses it: one connection, opened on
// an existing judge database or on a new file that it then creates. The
// web server and the judge may use the same file at the same time, so
// writers wait for their turn rather than fail at once.
class JudgeDb
{
public:
    JudgeDb();
    ~JudgeDb();
    JudgeDb(const JudgeDb&) = delete;
    JudgeDb& operator=(const JudgeDb&) = delete;

    // An existing file that has the judge's tables.
    bool open(const QString& path, QString* error);
    // A new judge database where no file exists yet; nothing is left
    // behind when it fails.
    bool create(const QString& path, QString* error);

    QSqlDatabase& connection() { return m_db; }
    const QString& path() const { return m_path; }
    bool hasTable(const QString& name) const;

private:
    bool connect(const QString& path, QString* error);
    void disconnect();

    QString m_connectionName;
    QSqlDatabase m_db;
    QString m_path;
};

// One write transaction that takes the database's write lock at its start
// (so it never fails half-way for a concurrent writer) and is rolled back
// unless it was committed.
class WriteTransaction
{
public:
    explicit WriteTransaction(QSqlDatabase& db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    bool begin(QString* error);
    bool commit(QString* error);

private:
    QSqlDatabase& m_db;
    bool m_open = false;
};

namespace Sql {

// Prepares the statement, binds the values to its "?" in order and runs it;
// false with the database's message.
bool run(QSqlQuery& query, const QString& statement, const QVariantList& values, QString* error);
bool run(QSqlDatabase& db, const QString& statement, const QVariantList& values, QString* error);

} // namespace Sql

#endif // JUDGECTL_JUDGEDB_H
