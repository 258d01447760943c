/*
 * Tests BusyPolicy, which runs a statement or a transaction body and, from each error, decides
 * whether to wait and run it again, fail at once, or connect again. classify is checked against a
 * table of SQLite result codes and PostgreSQL SQLSTATE values. The other tests run once per back
 * end on a fresh ScratchDatabase and provoke real conditions: a second connection holding a lock,
 * a spent budget, a constraint violation, a write-skew race, a terminated session, an unreachable
 * database, and a commit the server turns into a rollback. Retry observers count the retries or
 * record their codes.
 */
#include "busypolicy.h"
#include "scratchdatabase.h"
#include "sqldialect.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

using Backend = DatabaseLocation::Backend;
using Failure = BusyPolicy::Failure;
using Outcome = BusyPolicy::Outcome;
using Step = BusyPolicy::Step;
// Needed so QTest::addColumn and QFETCH can carry these enums in data rows.
Q_DECLARE_METATYPE(Backend)
Q_DECLARE_METATYPE(Failure)

// One way of waiting for a busy database on both back ends: what another
// connection holds is waited for and the work done once; what cannot pass
// fails at once; the wait has an end.
class TestBusyPolicy : public QObject
{
    Q_OBJECT

private slots:
    // Global data: every test below runs once per back-end row and reads it with QFETCH_GLOBAL.
    void initTestCase_data();

    void classify_data();
    void classify();

    void waitsForAnotherWriter_data();
    void waitsForAnotherWriter();
    void givesUpWhenTheBudgetIsSpent();
    void lastingFailuresFailAtOnce();
    void conflictingTransactionsRunAsIfAlone();
    void lostConnectionIsOpenedAgain();
    void unreachableDatabaseFailsAtOnce();
    void commitThatBecameARollbackIsAFailure();
};

namespace {

// A short wait for locks: the tests hold locks on purpose.
constexpr int shortLockWaitMs = 50;
// Long enough for a loaded machine; the tests end long before.
constexpr int generousMs = 60000;

// Logs the statement with its error, so a failing QVERIFY shows the reason in the output.
bool run(QSqlDatabase db, const QString& sql)
{
    QSqlQuery query(db);
    const bool ok = query.exec(sql);
    if (!ok)
        qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    return ok;
}

// Returns -1 when the query fails or yields no row; the counts and values read here are never
// negative, so -1 cannot be taken for a result.
qint64 scalar(QSqlDatabase db, const QString& sql)
{
    QSqlQuery query(db);
    return query.exec(sql) && query.next() ? query.value(0).toLongLong() : -1;
}

// Takes the row of counter 1 in a write transaction that stays open.
bool holdCounter(QSqlDatabase db)
{
    // The transaction is left open on purpose; the caller ends it with commit or rollback, and
    // until then other writers to row 1 are blocked.
    return run(db, SqlDialect::of(db.driver()).beginWrite())
           && run(db, "update counter set v = v + 1 where id = 1");
}

bool createCounter(QSqlDatabase db)
{
    // Tests compare v of row 1, which starts at 0, to tell how many updates landed.
    return run(db, "create table counter (id integer primary key, v integer not null)")
           && run(db, "insert into counter (id, v) values (1, 0)");
}

} // namespace

void TestBusyPolicy::initTestCase_data()
{
    ScratchDatabase::addBackendRows();
}

void TestBusyPolicy::classify_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("connectionOpen");
    QTest::addColumn<Failure>("failure");

    const Backend file = Backend::SQLite;
    const Backend server = Backend::PostgreSQL;
    // The extended codes carry busy in their low byte (517 = 5 + 2·256, 261 = 5 + 256), so they
    // classify like plain 5.
    QTest::newRow("sqlite busy") << file << "5"
                                 << "database is locked" << true << Failure::Passing;
    QTest::newRow("sqlite table locked") << file << "6"
                                         << "" << true << Failure::Passing;
    QTest::newRow("sqlite busy snapshot (extended)") << file << "517"
                                                     << "" << true << Failure::Passing;
    QTest::newRow("sqlite busy recovery (extended)") << file << "261"
                                                     << "" << true << Failure::Passing;
    QTest::newRow("sqlite constraint") << file << "19"
                                       << "UNIQUE constraint failed" << true << Failure::Lasting;
    QTest::newRow("sqlite syntax") << file << "1"
                                   << "near \"x\": syntax error" << true << Failure::Lasting;
    QTest::newRow("sqlite disk full") << file << "13"
                                      << "database or disk is full" << true << Failure::Lasting;
    // With no code, the text "database is locked" alone decides that the failure passes.
    QTest::newRow("sqlite without a code, locked")
        << file << ""
        << "database is locked" << true << Failure::Passing;
    // 57014 shares class 57 with 57P01 and 57P03 but is Lasting, so classification goes by the
    // full SQLSTATE, not by its class.
    QTest::newRow("serialization failure") << server << "40001"
                                           << "" << true << Failure::Passing;
    QTest::newRow("deadlock") << server << "40P01"
                              << "" << true << Failure::Passing;
    QTest::newRow("lock not available") << server << "55P03"
                                        << "" << true << Failure::Passing;
    QTest::newRow("unique violation") << server << "23505"
                                      << "" << true << Failure::Lasting;
    QTest::newRow("syntax error") << server << "42601"
                                  << "" << true << Failure::Lasting;
    QTest::newRow("statement cancelled") << server << "57014"
                                         << "" << true << Failure::Lasting;
    QTest::newRow("transaction aborted") << server << "25P02"
                                         << "" << true << Failure::Lasting;
    QTest::newRow("connection failure") << server << "08006"
                                        << "" << true << Failure::ConnectionLost;
    QTest::newRow("administrator shut the session") << server << "57P01"
                                                    << "" << true << Failure::ConnectionLost;
    QTest::newRow("server starting") << server << "57P03"
                                     << "" << true << Failure::ConnectionLost;
    // With no code, the state of the connection decides between ConnectionLost and Lasting.
    QTest::newRow("no code, connection gone") << server << ""
                                              << "" << false << Failure::ConnectionLost;
    QTest::newRow("no code, connection stands") << server << ""
                                                << "" << true << Failure::Lasting;
    // Without a back end even SQLite's busy code 5 is Lasting.
    QTest::newRow("no back end") << Backend::None << "5"
                                 << "" << true << Failure::Lasting;
}

void TestBusyPolicy::classify()
{
    QFETCH(Backend, backend);
    QFETCH(QString, code);
    QFETCH(QString, text);
    QFETCH(bool, connectionOpen);
    QFETCH(Failure, failure);

    // The QSqlError arguments are driver text, database text, type and native code; only the text
    // and the code vary by row.
    const QSqlError error(QStringLiteral("driver text"), text, QSqlError::StatementError, code);
    QCOMPARE(BusyPolicy::classify(error, backend, connectionOpen), failure);
}

void TestBusyPolicy::waitsForAnotherWriter_data()
{
    QTest::addColumn<bool>("inTransaction");
    QTest::newRow("transaction") << true;
    QTest::newRow("single statement") << false;
}

// Another connection holds the write lock (SQLite) or the row (PostgreSQL):
// the policy's connection waits, fails as busy, runs again once the other
// commits, and its change lands once, beside the other's.
void TestBusyPolicy::waitsForAnotherWriter()
{
    QFETCH_GLOBAL(QString, backend);
    QFETCH(bool, inTransaction);
    ScratchDatabase scratch(backend);
    QSKIP_WITHOUT_DATABASE(scratch);
    // The holder creates the table and takes row 1 before the worker starts, so every worker
    // attempt meets the lock and fails after the short lock wait.
    TestConnection holder(scratch.location(), "holder", shortLockWaitMs);
    QVERIFY2(holder.isOpen(), qPrintable(holder.error()));
    QVERIFY(createCounter(holder.database()));
    QVERIFY(holdCounter(holder.database()));

    // The second argument is the budget that givesUpWhenTheBudgetIsSpent shrinks to 300.
    BusyPolicy policy(shortLockWaitMs, generousMs);
    std::atomic<int> retries{0};
    QSemaphore firstRetry;
    // The observer runs on the worker thread, hence the atomic counter; only the first retry
    // releases the semaphore the main thread waits on.
    policy.setRetryObserver([&](int, const QSqlError&) {
        if (retries++ == 0)
            firstRetry.release();
    });
    bool done = false;
    QString error;
    const DatabaseLocation location = scratch.location();
    // A thread is needed because the main thread must commit the holder while the worker waits;
    // the worker makes its own connection inside the thread.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        TestConnection mine(location, "worker", shortLockWaitMs);
        QSqlDatabase db = mine.database();
        const QString add = QStringLiteral("update counter set v = v + 10 where id = 1");
        if (inTransaction) {
            done = policy.runTransaction(
                       db, [&](QSqlQuery& q) { return q.exec(add) ? Step::Commit : Step::Fail; },
                       &error)
                   == Outcome::Committed;
        } else {
            QSqlQuery query(db);
            // The single-statement path goes through exec() rather than runTransaction().
            done = query.prepare(add) && policy.exec(query);
            error = query.lastError().text();
        }
    }));
    worker->start();
    // The holder commits only after the worker has seen the database busy, so the test proves
    // waiting and not a lucky order.
    QVERIFY2(firstRetry.tryAcquire(1, generousMs), "the worker never found the database busy");
    QVERIFY(holder.database().commit());
    QVERIFY(worker->wait(generousMs));
    QVERIFY2(done, qPrintable(error));
    QVERIFY(retries >= 1);
    // 1 from the holder plus 10 from the worker gives 11; a change applied twice would give 21,
    // and a lost one 1.
    QCOMPARE(scalar(holder.database(), "select v from counter where id = 1"), qint64(11));
}

void TestBusyPolicy::givesUpWhenTheBudgetIsSpent()
{
    QFETCH_GLOBAL(QString, backend);
    ScratchDatabase scratch(backend);
    QSKIP_WITHOUT_DATABASE(scratch);
    TestConnection holder(scratch.location(), "holder", shortLockWaitMs);
    TestConnection waiter(scratch.location(), "waiter", shortLockWaitMs);
    QVERIFY2(holder.isOpen() && waiter.isOpen(), qPrintable(holder.error() + waiter.error()));
    QVERIFY(createCounter(holder.database()));
    QVERIFY(holdCounter(holder.database()));

    // The holder never commits during this call, so each attempt is busy until the 300 ms budget
    // runs out.
    BusyPolicy policy(shortLockWaitMs, 300);
    QString error;
    QElapsedTimer clock;
    clock.start();
    QSqlDatabase db = waiter.database();
    const Outcome outcome = policy.runTransaction(
        db,
        [](QSqlQuery& q) {
            return q.exec("update counter set v = v + 10 where id = 1") ? Step::Commit : Step::Fail;
        },
        &error);
    QCOMPARE(outcome, Outcome::Failed);
    QVERIFY2(error.contains(QLatin1String("stayed busy")), qPrintable(error));
    QVERIFY2(clock.elapsed() < generousMs, "the wait had no end");
    // After the holder's rollback, v is back to 0, so the waiter's failed transaction left no
    // trace.
    QVERIFY(holder.database().rollback());
    QCOMPARE(scalar(holder.database(), "select v from counter where id = 1"), qint64(0));
}

// A constraint does not pass by waiting: no second attempt, and nothing of
// the transaction stays. A body that finds nothing to do rolls back
// without a failure.
void TestBusyPolicy::lastingFailuresFailAtOnce()
{
    QFETCH_GLOBAL(QString, backend);
    ScratchDatabase scratch(backend);
    QSKIP_WITHOUT_DATABASE(scratch);
    TestConnection connection(scratch.location(), "lasting", shortLockWaitMs);
    QVERIFY2(connection.isOpen(), qPrintable(connection.error()));
    QSqlDatabase db = connection.database();
    QVERIFY(createCounter(db));

    BusyPolicy policy(shortLockWaitMs, generousMs);
    int retries = 0;
    policy.setRetryObserver([&](int, const QSqlError&) { ++retries; });
    int attempts = 0;
    QString error;
    const Outcome outcome = policy.runTransaction(
        db,
        [&](QSqlQuery& q) {
            ++attempts;
            // The second insert repeats id 1 and breaks the primary key; the first insert of id 2
            // must go with the rollback, which leaves one row.
            return q.exec("insert into counter (id, v) values (2, 0)")
                           && q.exec("insert into counter (id, v) values (1, 0)")
                       ? Step::Commit
                       : Step::Fail;
        },
        &error);
    QCOMPARE(outcome, Outcome::Failed);
    QVERIFY(!error.isEmpty());
    QCOMPARE(attempts, 1);
    QCOMPARE(retries, 0);
    QCOMPARE(scalar(db, "select count(*) from counter"), qint64(1));

    error.clear();
    QCOMPARE(policy.runTransaction(
                 db,
                 [](QSqlQuery& q) {
                     // Rollback discards the insert of id 3 and is reported as RolledBack with no
                     // error text.
                     return q.exec("insert into counter (id, v) values (3, 0)") ? Step::Rollback
                                                                                : Step::Fail;
                 },
                 &error),
             Outcome::RolledBack);
    QVERIFY(error.isEmpty());
    QCOMPARE(scalar(db, "select count(*) from counter"), qint64(1));
}

// Two transactions that each see two doctors on duty and each send one
// home would leave nobody (write skew). SQLite runs writers one at a time;
// on PostgreSQL the serializable transaction fails, runs again, and then
// sees one doctor left. Both end with one on duty.
void TestBusyPolicy::conflictingTransactionsRunAsIfAlone()
{
    QFETCH_GLOBAL(QString, backend);
    ScratchDatabase scratch(backend);
    QSKIP_WITHOUT_DATABASE(scratch);
    TestConnection mine(scratch.location(), "mine", shortLockWaitMs);
    TestConnection other(scratch.location(), "other", shortLockWaitMs);
    QVERIFY2(mine.isOpen() && other.isOpen(), qPrintable(mine.error() + other.error()));
    QSqlDatabase db = mine.database();
    QVERIFY(run(db, "create table doctors (id integer primary key, on_duty integer not null)"));
    QVERIFY(run(db, "insert into doctors (id, on_duty) values (1, 1), (2, 1)"));

    // The other transaction, run in the middle of the policy's first attempt.
    bool otherCommitted = false;
    // Runs once, inside the first attempt, after the policy's transaction has read the count but
    // before it writes.
    const auto interfere = [&] {
        QSqlDatabase o = other.database();
        if (!QSqlQuery(o).exec(SqlDialect::of(o.driver()).beginWrite()))
            return; // SQLite: the policy's transaction holds the write lock
        // On PostgreSQL this connection still counts two on duty, sends doctor 1 home and commits.
        otherCommitted = scalar(o, "select count(*) from doctors where on_duty = 1") == 2
                         && run(o, "update doctors set on_duty = 0 where id = 1") && o.commit();
    };
    BusyPolicy policy(shortLockWaitMs, generousMs);
    QStringList retryCodes;
    policy.setRetryObserver([&](int, const QSqlError& e) { retryCodes << e.nativeErrorCode(); });
    int attempts = 0;
    QString error;
    const Outcome outcome = policy.runTransaction(
        db,
        [&](QSqlQuery& q) {
            if (!q.exec("select count(*) from doctors where on_duty = 1") || !q.next())
                return Step::Fail;
            const int onDuty = q.value(0).toInt();
            // Ends the select so the same query object can run the update.
            q.finish();
            if (++attempts == 1)
                interfere();
            // On PostgreSQL only the second attempt sees one on duty and rolls back; SQLite never
            // reaches this with fewer than two.
            if (onDuty < 2)
                return Step::Rollback;
            // On PostgreSQL this first-attempt write conflicts with the other's committed change,
            // and the policy gets 40001, records it once and runs the body again.
            return q.exec("update doctors set on_duty = 0 where id = 2") ? Step::Commit
                                                                         : Step::Fail;
        },
        &error);
    // Both back ends must end with exactly one doctor on duty.
    QCOMPARE(scalar(db, "select count(*) from doctors where on_duty = 1"), qint64(1));
    if (scratch.backend() == Backend::PostgreSQL) {
        QVERIFY(otherCommitted);
        QCOMPARE(outcome, Outcome::RolledBack);
        QCOMPARE(attempts, 2);
        QCOMPARE(retryCodes, QStringList{"40001"});
    } else {
        QVERIFY(!otherCommitted);
        QVERIFY2(outcome == Outcome::Committed, qPrintable(error));
        QCOMPARE(attempts, 1);
    }
}

// The server ends the session in the middle of a transaction: nothing of
// it was committed, so the policy connects again and runs it again.
void TestBusyPolicy::lostConnectionIsOpenedAgain()
{
    QFETCH_GLOBAL(QString, backend);
    ScratchDatabase scratch(backend);
    QSKIP_WITHOUT_DATABASE(scratch);
    if (scratch.backend() == Backend::SQLite)
        QSKIP("a file has no connection to lose");
    TestConnection mine(scratch.location(), "mine", shortLockWaitMs);
    TestConnection admin(scratch.location(), "admin", shortLockWaitMs);
    QVERIFY2(mine.isOpen() && admin.isOpen(), qPrintable(mine.error() + admin.error()));
    QSqlDatabase db = mine.database();
    QVERIFY(createCounter(db));

    BusyPolicy policy(shortLockWaitMs, generousMs);
    int attempts = 0;
    QString error;
    const Outcome outcome = policy.runTransaction(
        db,
        [&](QSqlQuery& q) {
            if (++attempts == 1) {
                // The server process id of this test's own connection, the one the body's query
                // uses.
                const qint64 pid = scalar(db, "select pg_backend_pid()");
                // Waits until the session is gone.
                QSqlQuery end(admin.database());
                // With a timeout, pg_terminate_backend waits for the session to end and returns
                // false if it has not ended in time.
                end.prepare("select pg_terminate_backend(:pid, 10000)");
                end.bindValue(":pid", pid);
                // If the session could not be ended, the body rolls back, so the outcome is not
                // Committed and the check below fails instead of the test hanging.
                if (!end.exec() || !end.next() || !end.value(0).toBool())
                    return Step::Rollback;
            }
            // On the first attempt this runs on the dead session and fails as a lost connection;
            // the policy connects again and the second attempt adds 1.
            return q.exec("update counter set v = v + 1 where id = 1") ? Step::Commit : Step::Fail;
        },
        &error);
    QVERIFY2(outcome == Outcome::Committed, qPrintable(error));
    QCOMPARE(attempts, 2);
    // v = 1 shows that only the second attempt's update landed.
    QCOMPARE(scalar(admin.database(), "select v from counter where id = 1"), qint64(1));
}

// Nothing to wait for when the database was never there: a folder that
// does not exist, a port nobody listens on.
void TestBusyPolicy::unreachableDatabaseFailsAtOnce()
{
    QFETCH_GLOBAL(QString, backend);
    const QString setting = backend == QLatin1String("sqlite")
                                ? QStringLiteral("/nonexistent-folder/judge.db")
                                : QStringLiteral("postgresql://judge@127.0.0.1:1/contest");
    QString error;
    const DatabaseLocation location = DatabaseLocation::fromSetting(setting, &error);
    // Both settings parse; only connecting to them fails.
    QVERIFY2(location.isValid(), qPrintable(error));
    if (!QSqlDatabase::isDriverAvailable(location.driverName()))
        QSKIP("Qt's PostgreSQL driver is missing (make deps installs it)");
    TestConnection connection(location, "nowhere", shortLockWaitMs);
    // Neither the missing folder nor the closed port lets the connection open.
    QVERIFY(!connection.isOpen());

    BusyPolicy policy(shortLockWaitMs, generousMs);
    int retries = 0;
    policy.setRetryObserver([&](int, const QSqlError&) { ++retries; });
    int attempts = 0;
    QSqlDatabase db = connection.database();
    const Outcome outcome = policy.runTransaction(
        db,
        [&](QSqlQuery&) {
            ++attempts;
            return Step::Commit;
        },
        &error);
    QCOMPARE(outcome, Outcome::Failed);
    QVERIFY(!error.isEmpty());
    // The body never ran and nothing was retried: the policy failed before the first attempt.
    QCOMPARE(attempts, 0);
    QCOMPARE(retries, 0);
}

// A body that swallowed a failed statement and asks to commit: PostgreSQL
// answers the commit of such a transaction with a rollback, which must not
// be taken for a commit. SQLite goes on after a failed statement.
void TestBusyPolicy::commitThatBecameARollbackIsAFailure()
{
    QFETCH_GLOBAL(QString, backend);
    ScratchDatabase scratch(backend);
    QSKIP_WITHOUT_DATABASE(scratch);
    TestConnection connection(scratch.location(), "swallow", shortLockWaitMs);
    QVERIFY2(connection.isOpen(), qPrintable(connection.error()));
    QSqlDatabase db = connection.database();
    QVERIFY(createCounter(db));

    QString error;
    const Outcome outcome = BusyPolicy(shortLockWaitMs, generousMs)
                                .runTransaction(
                                    db,
                                    [](QSqlQuery& q) {
                                        // Both results are ignored; on PostgreSQL the failed
                                        // select aborts the transaction, so the commit rolls back
                                        // the insert of id 2 as well.
                                        q.exec("insert into counter (id, v) values (2, 0)");
                                        q.exec("select nothing from nowhere");
                                        return Step::Commit;
                                    },
                                    &error);
    if (scratch.backend() == Backend::PostgreSQL) {
        QCOMPARE(outcome, Outcome::Failed);
        QVERIFY(!error.isEmpty());
        QCOMPARE(scalar(db, "select count(*) from counter"), qint64(1));
    } else {
        // SQLite keeps the insert after the failed select, so the commit succeeds and two rows
        // remain.
        QCOMPARE(outcome, Outcome::Committed);
        QCOMPARE(scalar(db, "select count(*) from counter"), qint64(2));
    }
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestBusyPolicy)
#include "tst_busypolicy.moc"
