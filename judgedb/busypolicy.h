#ifndef JUDGEDB_BUSYPOLICY_H
#define JUDGEDB_BUSYPOLICY_H

#include "databaselocation.h"

#include <QString>

#include <functional>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;

// The one way every program waits for a busy judge database.
//
// A statement first waits up to lockWaitMs() for a lock that another
// connection holds (DatabaseLocation::configure gives every connection that
// wait). What fails after all, or because another transaction got in the
// way, passes: SQLite's "busy" and "locked", PostgreSQL's serialization
// failure, deadlock and "lock not available". A transaction that fails so
// is rolled back and run again from its start after a short random pause,
// for at most budgetMs() in all. A lost connection to the server is opened
// again and the transaction run again, unless it was lost while the commit
// was on its way: whether that commit happened is unknown, so it fails. A
// connection that cannot be opened at all fails at once too (a wrong name
// or a server that is down is not a matter of waiting).
// Every other failure (a constraint, a syntax error, a full disk) fails at
// once: running it again would only fail again.
class BusyPolicy
{
public:
    static constexpr int defaultLockWaitMs = 5000;
    static constexpr int defaultBudgetMs = 30000;

    enum class Failure {
        Passing,        // another connection was in the way: try again
        ConnectionLost, // the server went away or closed the connection
        Lasting,        // anything else
    };
    // What a failed statement's error means. connectionOpen: whether the
    // connection still stands after it (a PostgreSQL connection that broke
    // reports its later failures without a code).
    static Failure classify(const QSqlError& error, DatabaseLocation::Backend backend,
                            bool connectionOpen = true);

    // What the body of a transaction decides.
    enum class Step {
        Commit,
        Rollback, // nothing to do after all: not a failure
        Fail,     // a statement failed: its query's error says why
    };
    using Body = std::function<Step(QSqlQuery&)>;
    enum class Outcome { Committed, RolledBack, Failed };

    // Called before each further attempt with the number of the attempt
    // that failed and its error: for a log line, or a test.
    using RetryObserver = std::function<void(int failedAttempt, const QSqlError& error)>;

    BusyPolicy() = default;
    BusyPolicy(int lockWaitMs, int budgetMs);

    int lockWaitMs() const { return m_lockWaitMs; }
    int budgetMs() const { return m_budgetMs; }
    void setRetryObserver(RetryObserver observer);

    // Runs the body in a write transaction (SqlDialect::beginWrite) on the
    // connection, opening it first when it is not open. The body runs every
    // statement on the query it is given, so that a failure's error is
    // there; it may run more than once. *error: why it failed.
    Outcome runTransaction(QSqlDatabase& connection, const Body& body, QString* error) const;

    // Executes a prepared statement on its own (no transaction open on the
    // connection), again while it fails in passing.
    bool exec(QSqlQuery& query) const;

private:
    struct Attempt;
    static Attempt attempt(QSqlDatabase& connection, const Body& body);
    static QString failureText(Failure failure, const Attempt& attempt, qint64 elapsedMs);
    int pauseBefore(int nextAttempt) const;
    bool waitForAnother(qint64 elapsedMs, int failedAttempt, const QSqlError& error) const;

    int m_lockWaitMs = defaultLockWaitMs;
    int m_budgetMs = defaultBudgetMs;
    RetryObserver m_observer;
};

#endif // JUDGEDB_BUSYPOLICY_H
