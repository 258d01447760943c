#ifndef JUDGEDATABASE_H
#define JUDGEDATABASE_H

#include "problemrecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace Tolm_Database {
class ConnectionPool;
}

// Every statement the web server runs against the judge database shared
// with the judging program. Each operation holds one pooled handle for its
// duration; failures come back as false, 0, an empty text or nothing
// appended, exactly as if nothing had matched.
class JudgeDatabase
{
public:
    static JudgeDatabase& instance();

    // Separate objects are for tests; idleCloseMs is how long a thread's
    // connection may stay unused before it is closed.
    explicit JudgeDatabase(int idleCloseMs = 60000);
    ~JudgeDatabase();
    JudgeDatabase(const JudgeDatabase&) = delete;
    JudgeDatabase& operator=(const JudgeDatabase&) = delete;

    bool initialize(const QString& databaseFile);

    bool registerUser(const QByteArray& user, QByteArray& password, const QString& address);
    bool checkLogin(const QByteArray& user, QByteArray& password);
    bool problemExists(int number);
    bool loadProblem(int number, ProblemRecord& record);
    bool hasSubmissionSince(const QByteArray& user, int offsetSeconds);
    int countSubmissions(const QByteArray& userFilter, const QByteArray& problemFilter,
                         const QByteArray& resultFilter);
    bool insertSubmission(const QByteArray& code, const QByteArray& user, int problem, int language,
                          const QString& address);
    QString loadMatchProblems(QList<ProblemRecord>& list);
    void loadStatusRows(int pageSize, int pageNumber, QList<QByteArray>& list,
                        const QByteArray& userFilter, const QByteArray& problemFilter,
                        const QByteArray& resultFilter);
    void loadStandingRows(QList<QByteArray>& list);
    void loadSubmission(int number, QList<QByteArray>& list);

private:
    static void releaseInstancePool();

    const int m_idleCloseMs;
    std::unique_ptr<Tolm_Database::ConnectionPool> m_pool;
};

#endif // JUDGEDATABASE_H
