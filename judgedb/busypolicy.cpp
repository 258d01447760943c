#include "busypolicy.h"

#include "sqldialect.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace {

constexpr int sqliteBusy = 5;
constexpr int sqliteLocked = 6;
constexpr int longestPauseMs = 200;

BusyPolicy::Failure classifySqlite(const QSqlError& error)
{
    bool isNumber = false;
    // Extended codes (SQLITE_BUSY_SNAPSHOT, ...) keep the primary code in
    // their low byte.
    const int code = error.nativeErrorCode().toInt(&isNumber) & 0xff;
    if (isNumber)
        return code == sqliteBusy || code == sqliteLocked ? BusyPolicy::Failure::Passing
                                                          : BusyPolicy::Failure::Lasting;
    // No code: SQLite's own words for both.
    return error.databaseText().contains(QLatin1String("locked")) ? BusyPolicy::Failure::Passing
                                                                  : BusyPolicy::Failure::Lasting;
}

BusyPolicy::Failure classifyPostgres(const QSqlError& error, bool connectionOpen)
{
    const QString state = error.nativeErrorCode();
    // serialization_failure, deadlock_detected, lock_not_available
    if (state == QLatin1String("40001") || state == QLatin1String("40P01")
        || state == QLatin1String("55P03"))
        return BusyPolicy::Failure::Passing;
    // connection_exception, and the server shutting down or starting
    if (state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01")
        || state == QLatin1String("57P02") || state == QLatin1String("57P03"))
        return BusyPolicy::Failure::ConnectionLost;
    if (state.isEmpty() && (!connectionOpen || error.type() == QSqlError::ConnectionError))
        return BusyPolicy::Failure::ConnectionLost;
    return BusyPolicy::Failure::Lasting;
}

} // namespace

struct BusyPolicy::Attempt
{
    Outcome outcome = Outcome::Failed;
    QSqlError error;
    bool commitSent = false;
};

QString BusyPolicy::failureText(Failure failure, const Attempt& attempt, qint64 elapsedMs)
{
    const QString why = attempt.error.text();
    if (failure == Failure::Passing)
        return QStringLiteral("the judge database stayed busy for %1 ms: ").arg(elapsedMs) + why;
    if (failure == Failure::Lasting)
        return why;
    if (attempt.commitSent)
        return QStringLiteral("the connection to the judge database broke during the commit, "
                              "which may or may not have happened: ")
               + why;
    return QStringLiteral("cannot reach the judge database: ") + why;
}

BusyPolicy::BusyPolicy(int lockWaitMs, int budgetMs)
    : m_lockWaitMs(qMax(1, lockWaitMs)),
      m_budgetMs(qMax(0, budgetMs))
{
}

void BusyPolicy::setRetryObserver(RetryObserver observer)
{
    m_observer = std::move(observer);
}

BusyPolicy::Failure BusyPolicy::classify(const QSqlError& error, DatabaseLocation::Backend backend,
                                         bool connectionOpen)
{
    switch (backend) {
    case DatabaseLocation::Backend::SQLite:
        return classifySqlite(error);
    case DatabaseLocation::Backend::PostgreSQL:
        return classifyPostgres(error, connectionOpen);
    case DatabaseLocation::Backend::None:
        break;
    }
    return Failure::Lasting;
}

BusyPolicy::Attempt BusyPolicy::attempt(QSqlDatabase& connection, const Body& body)
{
    Attempt result;
    if (!connection.isOpen() && !connection.open()) {
        result.error = connection.lastError();
        return result;
    }
    QSqlQuery query(connection);
    if (!query.exec(SqlDialect::of(connection.driver()).beginWrite())) {
        result.error = query.lastError();
        return result;
    }
    const Step step = body(query);
    const QSqlError bodyError = query.lastError();
    // A statement still reading would keep SQLite's transaction from ending.
    query.finish();
    if (step != Step::Commit) {
        if (connection.isOpen())
            connection.rollback();
        result.outcome = step == Step::Rollback ? Outcome::RolledBack : Outcome::Failed;
        result.error = bodyError;
        return result;
    }
    if (!connection.commit()) {
        result.error = connection.lastError();
        result.commitSent = true;
        // SQLite keeps a transaction whose commit was busy; PostgreSQL has
        // ended it already.
        if (!SqlDialect::of(connection.driver()).isPostgres())
            connection.rollback();
        return result;
    }
    result.outcome = Outcome::Committed;
    return result;
}

BusyPolicy::Outcome BusyPolicy::runTransaction(QSqlDatabase& connection, const Body& body,
                                               QString* error) const
{
    const DatabaseLocation::Backend backend = SqlDialect::of(connection.driver()).backend();
    // A connection that cannot be opened in the first place (a wrong name,
    // a server that is down) is not waited for; one lost on the way is.
    const bool wasOpen = connection.isOpen();
    QElapsedTimer clock;
    clock.start();
    for (int number = 1;; ++number) {
        const Attempt result = attempt(connection, body);
        if (result.outcome != Outcome::Failed)
            return result.outcome;
        const Failure failure = classify(result.error, backend, connection.isOpen());
        const bool lostOnTheWay =
            failure == Failure::ConnectionLost && (wasOpen || number > 1) && !result.commitSent;
        if (failure == Failure::Passing || lostOnTheWay) {
            if (waitForAnother(clock.elapsed(), number, result.error)) {
                if (lostOnTheWay)
                    connection.close(); // the next attempt opens it again
                continue;
            }
        }
        if (error)
            *error = failureText(failure, result, clock.elapsed());
        return Outcome::Failed;
    }
}

bool BusyPolicy::exec(QSqlQuery& query) const
{
    const SqlDialect dialect = SqlDialect::of(query.driver());
    QElapsedTimer clock;
    clock.start();
    for (int number = 1;; ++number) {
        if (query.exec())
            return true;
        // A statement lost with its connection may have been carried out.
        const QSqlError error = query.lastError();
        if (classify(error, dialect.backend()) != Failure::Passing
            || !waitForAnother(clock.elapsed(), number, error))
            return false;
    }
}

int BusyPolicy::pauseBefore(int nextAttempt) const
{
    // 10 ms, doubling up to 200 ms, and as much again at random so that two
    // connections that collided do not collide again.
    const int base = qMin(longestPauseMs, 10 << qMin(nextAttempt - 2, 5));
    return base + int(QRandomGenerator::global()->bounded(base + 1));
}

// Sleeps before the next attempt when the budget leaves room for it.
bool BusyPolicy::waitForAnother(qint64 elapsedMs, int failedAttempt, const QSqlError& error) const
{
    const int pause = pauseBefore(failedAttempt + 1);
    if (elapsedMs + pause > m_budgetMs)
        return false;
    if (m_observer)
        m_observer(failedAttempt, error);
    QThread::msleep(static_cast<unsigned long>(pause));
    return true;
}
