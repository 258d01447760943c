#ifndef JUDGED_JUDGESTORE_H
#define JUDGED_JUDGESTORE_H

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

// One connection to the judge database and every statement the judge runs
// on it. Each thread owns its own store. The statements are plain SQL (no
// engine-specific upsert or locking clause), so claims stay correct on a
// server database; with SQLite, the write-ahead log lets the pages read
// while the judge writes, and every write retries while the file is busy.
//
// Ownership of a claim lives in judge_workers: a worker's row names the
// submission it holds. Claiming sets both in one transaction; every later
// write about the submission first checks that the row still names it, so
// a worker whose claim was released (its process seemed dead) can never
// write a second verdict.
class JudgeStore
{
public:
    // A submission as the judge needs it.
    struct Submission
    {
        qint64 id = 0;
        QString code;
        qint64 problemId = 0;
        int language = 0;
    };

    // A problem's limits and test data.
    struct Problem
    {
        int timeLimitMs = 0;
        int memoryLimitMB = 0;
        QByteArray data;
    };

    // One judged test, kept in judge_test_results.
    struct TestRecord
    {
        QString name;
        bool sample = false;
        int result = 0;
        int timeMs = 0;
        quint64 memoryBytes = 0;
        QString message;
    };

    // The final write of one submission.
    struct Verdict
    {
        qint64 submissionId = 0;
        qint64 problemId = 0;
        int result = 0;
        int score = 0;
        int timeMs = 0;
        quint64 memoryBytes = 0;
        QString message;         // kept in judge_messages when not empty
        QList<TestRecord> tests; // the tests judged, in order
    };

    enum class Write {
        Done,
        NotOwner, // the claim was released meanwhile; nothing was written
        Failed,   // the database refused; see error()
    };

    JudgeStore();
    ~JudgeStore();
    JudgeStore(const JudgeStore&) = delete;
    JudgeStore& operator=(const JudgeStore&) = delete;

    // Opens an existing database file; false when it is missing or not a
    // judge database. Adds the judge's own tables when they are missing.
    bool open(const QString& path);
    QString error() const { return m_error; }

    // Queue.
    // Claims the oldest waiting submission for the worker: its id, or 0.
    // Submissions sent back to be judged again (table "rejudges") come
    // after every fresh one.
    qint64 claimNext(const QString& worker);
    Write setProgress(qint64 submissionId, const QString& worker, int code);
    bool loadSubmission(qint64 submissionId, Submission* submission);
    // False when the problem does not exist.
    bool loadProblem(qint64 problemId, Problem* problem);
    // Result, score, time, memory, the problem's counters and the message.
    Write writeVerdict(const Verdict& verdict, const QString& worker);
    // Gives the submission back to the queue (result 0).
    Write releaseClaim(qint64 submissionId, const QString& worker);

    // Workers.
    bool registerWorkers(const QStringList& names, const QString& host, qint64 pid);
    // Refreshes last_seen of the process's rows, adding any that are gone.
    bool heartbeat(const QStringList& names, const QString& host, qint64 pid);
    bool removeWorkers(const QString& host, qint64 pid);
    // Drops worker rows not seen for staleSeconds and those of this host
    // whose process is no longer alive, then returns every claim (result
    // 1 … 3) held by no remaining row to the queue. The number released.
    int releaseStaleClaims(const QString& host, qint64 ownPid, int staleSeconds,
                           const std::function<bool(qint64 pid)>& isAlive);

private:
    enum class Step { Commit, Rollback, Fail };
    // Runs the body in a transaction, again while the database is busy.
    bool transaction(const std::function<Step(QSqlQuery&)>& body, bool* committed = nullptr);
    // A write that only the claim's owner may make: Done when the body
    // committed, NotOwner when it rolled back, Failed when the database refused.
    Write writeAsOwner(const std::function<Step(QSqlQuery&)>& body);
    // "update solution set <assignments>" on the submission while it is still
    // being judged (result 1 … 3) and, when given, the extra condition holds.
    // Commit when it changed the row, Rollback when the guard no longer held,
    // Fail when the database refused.
    Step updateJudgedSubmission(QSqlQuery& query, qint64 submissionId, const QString& assignments,
                                QVariantMap values = {}, const QString& condition = {});
    bool exec(QSqlQuery& query, const QString& statement, const QVariantMap& values = {});
    // The oldest waiting submission after `after`, fresh or sent back; 0: none.
    qint64 nextWaiting(bool sentBack, qint64 after);
    qint64 claimNextOf(const QString& worker, bool sentBack);
    // The submission's rows of judge_test_results, replaced.
    bool writeTests(QSqlQuery& query, const Verdict& verdict);
    bool checkSharedTables();
    static QString now();

    QString m_connectionName;
    QString m_started; // when this process registered its workers
    QSqlDatabase m_database;
    QString m_error;
};

#endif // JUDGED_JUDGESTORE_H
