/*
 * Exercises ConnectionPool and ConnectNode against a SQLite judge database that JudgeDbFixture
 * creates afresh for each test function. Queries run on WorkerThread objects standing in for
 * connection threads. The tests read Qt's global connection registry by the pool's name prefix to
 * see which connections exist and whether they are open. Timing tests check lower bounds on
 * elapsed time under the spacing setting, while the idle tests use short idle intervals and QTRY
 * waits that spin the main event loop so the pool's timers can fire. Atomics and semaphores carry
 * results and release points between the worker lambdas and the test body.
 */
#include "connectionpool.h"
#include "connectnode.h"
#include "judgedbfixture.h"
#include "workerthread.h"

#include <QChildEvent>
#include <QElapsedTimer>
#include <QMutex>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QTimer>
#include <QtTest>

#include <atomic>

using namespace Tolm_Database;

namespace {

// Sets only the three fields these tests vary; every other PoolTuning field keeps its default.
PoolTuning tuning(int idleCloseMs, int connectionMode, int spacingMs)
{
    PoolTuning result;
    result.idleCloseMs = idleCloseMs;
    result.connectionMode = connectionMode;
    result.spacingMs = spacingMs;
    return result;
}

QStringList connectionsNamed(const QString& base)
{
    // The anchor and trailing underscore keep base "spacing" from matching a name that merely
    // starts with those letters, such as spacingx_1.
    return QSqlDatabase::connectionNames().filter(QRegularExpression('^' + base + '_'));
}

bool selectOne(QueryHandle& handle)
{
    QSqlQuery& query = handle.query();
    // True only if the statement ran, produced a row, and that row holds 1.
    return query.exec("select 1") && query.next() && query.value(0).toInt() == 1;
}

// One "select 1" through the pool on the worker's thread, the way page
// code runs on a connection thread.
bool selectOneOn(WorkerThread& worker, ConnectionPool& pool)
{
    bool selected = false;
    worker.run([&] {
        // The handle is destroyed inside the lambda, so the connection is given back on the
        // worker's thread.
        QueryHandle handle = pool.query();
        selected = selectOne(handle);
    });
    return selected;
}

// Notes on which thread each timer became a child of the watched object.
class TimerAdoptionWatcher : public QObject
{
public:
    QList<QThread*> threads() const
    {
        // Locked because the filter appends from whichever thread parents a timer while the test
        // reads on the main thread.
        QMutexLocker locker(&m_lock);
        return m_threads;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The child event is sent from the thread that sets the parent, so currentThread() records
        // that thread. Only QTimer children count.
        if (event->type() == QEvent::ChildAdded
            && qobject_cast<QTimer*>(static_cast<QChildEvent*>(event)->child())) {
            QMutexLocker locker(&m_lock);
            m_threads.append(QThread::currentThread());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    mutable QMutex m_lock;
    QList<QThread*> m_threads;
};

} // namespace

class TestConnectionPool : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void automaticTuning_data();
    void automaticTuning();
    void eachThreadGetsItsOwnNamedConnection();
    void spacingInOneThread();
    void spacingAcrossThreads();
    void nestedHandlesInOneThread();
    void idleTimerJoinsTheApplicationOnTheMainThread();
    void idleCloseRunsOnTheOwnThreadAndReopens();
    void idleCloseNeverInterruptsAHeldHandle();
    void sharedConnectionWaitsForTheHolder();
    void finishedThreadGivesUpItsConnection();
    void nodeCanBeRemovedAndAddedByName();

private:
    DatabaseTarget target(const QString& base) const;

    // Recreated in init() and destroyed in cleanup(), so each test function gets its own database
    // file.
    std::unique_ptr<JudgeDbFixture> m_fixture;
};

void TestConnectionPool::init()
{
    m_fixture = std::make_unique<JudgeDbFixture>();
    QVERIFY(m_fixture->isValid());
}

void TestConnectionPool::cleanup()
{
    m_fixture.reset();
}

DatabaseTarget TestConnectionPool::target(const QString& base) const
{
    // Each test uses its own base, which becomes the pool's connection-name prefix that
    // connectionsNamed() filters on.
    return DatabaseTarget("QSQLITE", base, m_fixture->path());
}

void TestConnectionPool::automaticTuning_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("resolvedMode");
    QTest::addColumn<int>("resolvedSpacing");
    // Mode 0 and spacing -1 ask the pool to choose. Server and ODBC drivers become mode 1 with no
    // spacing, SQLite becomes mode 2 with 5 ms, and values given explicitly are kept.
    QTest::newRow("server driver") << "QMYSQL" << 0 << -1 << 1 << 0;
    QTest::newRow("odbc") << "QODBC" << 0 << -1 << 1 << 0;
    QTest::newRow("explicit values win") << "QODBC" << 1 << 10 << 1 << 10;
    QTest::newRow("file driver") << "QSQLITE" << 0 << -1 << 2 << 5;
    QTest::newRow("as the judge uses it") << "QSQLITE" << 1 << 10 << 1 << 10;
}

void TestConnectionPool::automaticTuning()
{
    QFETCH(QString, driver);
    QFETCH(int, mode);
    QFETCH(int, spacing);
    QFETCH(int, resolvedMode);
    QFETCH(int, resolvedSpacing);
    // Server drivers resolve to per-thread mode, so no connection (and no
    // missing driver) is touched before the first query.
    ConnectionPool pool(DatabaseTarget(driver, "tuning", m_fixture->path()),
                        tuning(0, mode, spacing));
    QCOMPARE(pool.tuning().connectionMode, resolvedMode);
    QCOMPARE(pool.tuning().spacingMs, resolvedSpacing);
    // Shared mode builds its one connection at once, per-thread mode lazily.
    QCOMPARE(connectionsNamed("tuning").size(), resolvedMode == 1 ? 0 : 1);
}

void TestConnectionPool::eachThreadGetsItsOwnNamedConnection()
{
    // Per-thread mode creates nothing until some thread queries, as the first compare checks.
    ConnectionPool pool(target("orvak_sqlite"), tuning(0, PoolTuning::perThreadMode, 0));
    QCOMPARE(connectionsNamed("orvak_sqlite").size(), 0);
    WorkerThread first;
    WorkerThread second;
    std::atomic<int> selected{0};
    const auto twice = [&] {
        for (int i = 0; i < 2; ++i) {
            // The second query on a thread reuses that thread's connection, so four selects leave
            // two names, not four.
            QueryHandle handle = pool.query();
            if (selectOne(handle))
                ++selected;
        }
    };
    first.run(twice);
    second.run(twice);
    QCOMPARE(selected.load(), 4);

    const QStringList names = connectionsNamed("orvak_sqlite");
    QCOMPARE(names.size(), 2);
    // The decimal middle part is compared below with each QThread pointer; the tail must be 32
    // lowercase hex digits.
    const QRegularExpression pattern("^orvak_sqlite_(\\d+)_([0-9a-f]{32})$");
    QSet<quint64> threadNumbers;
    for (const QString& name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        QVERIFY2(match.hasMatch(), qPrintable(name));
        threadNumbers.insert(match.captured(1).toULongLong());
    }
    // Pointer values as integers, matching how a name records its owning thread; set equality also
    // proves the two names belong to different threads.
    const QSet<quint64> expected{quint64(quintptr(first.thread())),
                                 quint64(quintptr(second.thread()))};
    QCOMPARE(threadNumbers, expected);
}

void TestConnectionPool::spacingInOneThread()
{
    // Shared mode with a single caller, so the 10 ms spacing applies between consecutive
    // acquisitions on the same thread.
    ConnectionPool pool(target("spacing"), tuning(0, PoolTuning::sharedMode, 10));
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 6; ++i) {
        QueryHandle handle = pool.query();
        QVERIFY(selectOne(handle));
    }
    // Six acquisitions need at least five gaps of 10 ms between them.
    QVERIFY2(clock.nsecsElapsed() >= 50 * 1000000LL, qPrintable(QString::number(clock.elapsed())));
}

void TestConnectionPool::spacingAcrossThreads()
{
    // Each worker has its own connection, yet the 10 ms spacing is expected to hold across both of
    // them.
    ConnectionPool pool(target("spacing"), tuning(0, PoolTuning::perThreadMode, 10));
    WorkerThread first;
    WorkerThread second;
    std::atomic<int> finished{0};
    std::atomic<int> selected{0};
    const auto tenTimes = [&] {
        for (int i = 0; i < 10; ++i) {
            QueryHandle handle = pool.query();
            if (selectOne(handle))
                ++selected;
        }
        ++finished;
    };
    QElapsedTimer clock;
    clock.start();
    // post() lets both workers run at the same time while the main thread waits below, for up to
    // 60 s.
    first.post(tenTimes);
    second.post(tenTimes);
    QTRY_COMPARE_WITH_TIMEOUT(finished.load(), 2, 60000);
    // Taken once both have finished: twenty acquisitions leave 19 gaps, so at least 190 ms.
    const qint64 elapsedNs = clock.nsecsElapsed();
    QCOMPARE(selected.load(), 20);
    // Twenty acquisitions anywhere in the process are at least 10 ms apart.
    QVERIFY2(elapsedNs >= 190 * 1000000LL, qPrintable(QString::number(elapsedNs / 1000000)));
}

void TestConnectionPool::nestedHandlesInOneThread()
{
    ConnectionPool pool(target("nested"), tuning(0, PoolTuning::perThreadMode, 0));
    QueryHandle outer = pool.query();
    // The outer query keeps a pending second row while another handle is taken on the same thread;
    // that row must survive the inner select.
    QVERIFY(outer.query().exec("select 1 union all select 2"));
    QVERIFY(outer.query().next());
    QueryHandle inner = pool.query();
    QVERIFY(selectOne(inner));
    QVERIFY(outer.query().next());
    QCOMPARE(outer.query().value(0).toInt(), 2);

    // A handle that has been moved into must still work.
    QueryHandle moved = std::move(inner);
    QVERIFY(selectOne(moved));
}

void TestConnectionPool::idleTimerJoinsTheApplicationOnTheMainThread()
{
    // The application's child list belongs to the main thread; a worker
    // that adds to it races with the main thread deleting other children.
    TimerAdoptionWatcher watcher;
    // Filters installed on the application see the ChildAdded events sent to it when a timer is
    // parented to it.
    QCoreApplication::instance()->installEventFilter(&watcher);
    // With a 60 s idle interval the timer exists but never fires during the test.
    ConnectionPool pool(target("adopted"), tuning(60000, PoolTuning::perThreadMode, 0));
    WorkerThread worker;
    QVERIFY(selectOneOn(worker, pool));
    // QTRY spins the main event loop, so an adoption queued to the main thread gets the chance to
    // run.
    QTRY_COMPARE_WITH_TIMEOUT(watcher.threads().size(), 1, 20000);
    // The one timer adopted must have been parented by the main thread, not by the worker.
    QCOMPARE(watcher.threads().first(), QThread::currentThread());
    QCoreApplication::instance()->removeEventFilter(&watcher);
}

void TestConnectionPool::idleCloseRunsOnTheOwnThreadAndReopens()
{
    // A 150 ms idle close, short enough that the worker's connection is seen closed well within
    // the 20 s wait.
    ConnectionPool pool(target("idle"), tuning(150, PoolTuning::perThreadMode, 0));
    WorkerThread worker;
    QVERIFY(selectOneOn(worker, pool));
    const QStringList names = connectionsNamed("idle");
    QCOMPARE(names.size(), 1);
    const auto isOpenOnWorker = [&] {
        bool open = false;
        // Read on the worker because the connection belongs to that thread.
        worker.run([&] { open = QSqlDatabase::database(names.first(), false).isOpen(); });
        return open;
    };
    QTRY_VERIFY_WITH_TIMEOUT(!isOpenOnWorker(), 20000);

    // A new query reopens the same named connection instead of adding one, as the final compare
    // shows.
    QVERIFY(selectOneOn(worker, pool));
    QVERIFY(isOpenOnWorker());
    QCOMPARE(connectionsNamed("idle"), names);
}

void TestConnectionPool::idleCloseNeverInterruptsAHeldHandle()
{
    ConnectionPool pool(target("busy"), tuning(100, PoolTuning::perThreadMode, 0));
    WorkerThread worker;
    QSemaphore statementMayGoOn;
    std::atomic<bool> holding{false};
    std::atomic<int> outcome{-1};
    // The handle is held across a 500 ms wait, five times the 100 ms idle interval, and the second
    // select on it must still succeed.
    worker.post([&] {
        QueryHandle handle = pool.query();
        holding = selectOne(handle);
        statementMayGoOn.acquire(); // busy far longer than the idle interval
        outcome = selectOne(handle) ? 1 : 0;
    });
    QTRY_VERIFY_WITH_TIMEOUT(holding.load(), 20000);
    QTest::qWait(500); // several idle intervals pass while the worker is busy
    statementMayGoOn.release();
    QTRY_VERIFY_WITH_TIMEOUT(outcome.load() != -1, 20000);
    QCOMPARE(outcome.load(), 1);
}

void TestConnectionPool::sharedConnectionWaitsForTheHolder()
{
    // Shared mode: the connection belongs to this (main) thread, so its idle
    // close runs here while workers hold handles on it.
    ConnectionPool pool(target("shared"), tuning(100, PoolTuning::sharedMode, 0));
    const QStringList names = connectionsNamed("shared");
    QCOMPARE(names.size(), 1);
    // Read on the main thread, which owns the shared connection.
    const auto isOpen = [&] { return QSqlDatabase::database(names.first(), false).isOpen(); };

    WorkerThread holder;
    WorkerThread waiter;
    QSemaphore mayRelease;
    std::atomic<bool> holding{false};
    std::atomic<bool> waiterGotIt{false};
    holder.post([&] {
        QueryHandle handle = pool.query();
        holding = selectOne(handle);
        mayRelease.acquire();
    });
    QTRY_VERIFY_WITH_TIMEOUT(holding.load(), 20000);
    // The waiter starts only once the holder has its handle, so the order in which they take it is
    // certain.
    waiter.post([&] {
        QueryHandle handle = pool.query();
        waiterGotIt = selectOne(handle);
    });
    QTest::qWait(500); // idle timer fires several times meanwhile
    // Held despite the idle ticks, the connection stays open, and the waiter is blocked rather
    // than given a second connection.
    QVERIFY(isOpen());
    QVERIFY(!waiterGotIt.load());

    mayRelease.release();
    QTRY_VERIFY_WITH_TIMEOUT(waiterGotIt.load(), 20000);
    // With both handles gone, the idle timer may finally close it.
    QTRY_VERIFY_WITH_TIMEOUT(!isOpen(), 20000);
}

void TestConnectionPool::finishedThreadGivesUpItsConnection()
{
    // A 60 s idle interval, so the connection can only disappear because its thread ended.
    ConnectionPool pool(target("ended"), tuning(60000, PoolTuning::perThreadMode, 0));
    WorkerThread worker;
    QVERIFY(selectOneOn(worker, pool));
    QCOMPARE(connectionsNamed("ended").size(), 1);
    worker.stop();
    // QTRY allows the removal to arrive some time after stop() returns.
    QTRY_COMPARE_WITH_TIMEOUT(connectionsNamed("ended").size(), 0, 20000);

    QueryHandle handle = pool.query(); // the pool keeps working for others
    QVERIFY(selectOne(handle));
}

void TestConnectionPool::nodeCanBeRemovedAndAddedByName()
{
    ConnectNode node(target("node"), tuning(0, PoolTuning::perThreadMode, 0));
    // The name passed to invokeMethod below resolves through this metaobject, so the class must
    // keep its namespace-qualified name.
    QCOMPARE(node.metaObject()->className(), "Tolm_Database::ConnectNode");
    const QString name = node.connectionName();
    QVERIFY(QSqlDatabase::contains(name));
    QVERIFY(QSqlDatabase::database(name, false).isOpen());

    // Called by name as an invokable; removal drops the registry entry, and the next query() adds
    // it back under the same name.
    QVERIFY(QMetaObject::invokeMethod(&node, "removeDataBase"));
    QVERIFY(!QSqlDatabase::contains(name));
    {
        QueryHandle handle = node.query();
        QVERIFY(selectOne(handle));
    }
    QVERIFY(QSqlDatabase::contains(name));

    // close and open keep the registry entry and only change whether the connection is open.
    QVERIFY(QMetaObject::invokeMethod(&node, "close"));
    QVERIFY(!QSqlDatabase::database(name, false).isOpen());
    bool opened = false;
    QVERIFY(QMetaObject::invokeMethod(&node, "open", Q_RETURN_ARG(bool, opened)));
    QVERIFY(opened);

    DatabaseTarget broken = target("broken");
    // A mode value the pool does not accept: addDataBase must report false and leave no open
    // connection under the node's name.
    broken.mode = 7;
    ConnectNode unusable(broken, tuning(0, PoolTuning::perThreadMode, 0));
    bool added = true;
    QVERIFY(QMetaObject::invokeMethod(&unusable, "addDataBase", Q_RETURN_ARG(bool, added)));
    QVERIFY(!added);
    QVERIFY(!QSqlDatabase::database(unusable.connectionName(), false).isOpen());
}

QTEST_GUILESS_MAIN(TestConnectionPool)
#include "tst_connectionpool.moc"
