#include <QtTest>

#include <QMutex>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

#include "turngate.h"

// The gate in front of the pages that compute from the database, with
// real threads: never more inside than it has places, the waiting ones in
// arrival order, and no waiter forgotten however busy it gets.
class TestTurnGate : public QObject
{
    Q_OBJECT

private slots:
    void waitersGetInInArrivalOrder();
    void aFreedPlaceGoesToTheWaiterNotToANewcomer();
    void neverMoreInsideThanPlaces_data();
    void neverMoreInsideThanPlaces();
    void noPlacesLetsEveryoneThrough();
};

namespace {

// A thread that takes one turn, notes its name in the shared list while
// inside, and leaves.
class Visitor : public QThread
{
public:
    Visitor(TurnGate& gate, QStringList& order, QMutex& orderLock, QString name)
        : m_gate(gate),
          m_order(order),
          m_orderLock(orderLock),
          m_name(std::move(name))
    {
    }

protected:
    void run() override
    {
        const TurnGate::Turn turn(m_gate);
        const QMutexLocker locker(&m_orderLock);
        m_order.append(m_name);
    }

private:
    TurnGate& m_gate;
    QStringList& m_order;
    QMutex& m_orderLock;
    const QString m_name;
};

} // namespace

void TestTurnGate::waitersGetInInArrivalOrder()
{
    TurnGate gate(1);
    QStringList order;
    QMutex orderLock;
    std::vector<std::unique_ptr<Visitor>> visitors;
    {
        const TurnGate::Turn held(gate);
        for (int i = 0; i < 6; ++i) {
            visitors.push_back(
                std::make_unique<Visitor>(gate, order, orderLock, QString::number(i)));
            visitors.back()->start();
            // The next one starts only once this one is queued.
            QTRY_COMPARE(gate.waiting(), i + 1);
        }
    }
    for (auto& visitor : visitors)
        QVERIFY(visitor->wait(10000));
    QCOMPARE(order, QStringList({"0", "1", "2", "3", "4", "5"}));
    QCOMPARE(gate.waiting(), 0);
}

void TestTurnGate::aFreedPlaceGoesToTheWaiterNotToANewcomer()
{
    TurnGate gate(2);
    QStringList order;
    QMutex orderLock;
    auto first = std::make_unique<TurnGate::Turn>(gate);
    const TurnGate::Turn second(gate);
    Visitor waiter(gate, order, orderLock, QStringLiteral("waiter"));
    waiter.start();
    QTRY_COMPARE(gate.waiting(), 1);
    // Leaving and coming straight back on this thread, before the waiter
    // has even woken: the newcomer must queue behind it.
    first.reset();
    Visitor newcomer(gate, order, orderLock, QStringLiteral("newcomer"));
    {
        const TurnGate::Turn again(gate);
        {
            const QMutexLocker locker(&orderLock);
            order.append(QStringLiteral("returned"));
        }
        newcomer.start();
        QTRY_COMPARE(gate.waiting(), 1);
    }
    QVERIFY(waiter.wait(10000));
    QVERIFY(newcomer.wait(10000));
    QCOMPARE(order.first(), QStringLiteral("waiter"));
    QCOMPARE(order.last(), QStringLiteral("newcomer"));
}

void TestTurnGate::neverMoreInsideThanPlaces_data()
{
    QTest::addColumn<int>("places");
    QTest::newRow("one") << 1;
    QTest::newRow("two") << 2;
    QTest::newRow("four") << 4;
}

void TestTurnGate::neverMoreInsideThanPlaces()
{
    QFETCH(int, places);
    TurnGate gate(places);
    std::atomic<int> inside{0};
    std::atomic<int> mostInside{0};
    std::atomic<int> entries{0};
    const int threads = 12;
    const int turnsEach = 2000;
    std::vector<std::unique_ptr<QThread>> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back(QThread::create([&] {
            for (int i = 0; i < turnsEach; ++i) {
                const TurnGate::Turn turn(gate);
                const int now = ++inside;
                int most = mostInside.load();
                while (now > most && !mostInside.compare_exchange_weak(most, now)) {}
                ++entries;
                --inside;
            }
        }));
        workers.back()->start();
    }
    // A lost wake-up would leave a thread waiting here for ever.
    for (auto& worker : workers)
        QVERIFY(worker->wait(60000));
    QCOMPARE(entries.load(), threads * turnsEach);
    QVERIFY2(mostInside.load() <= places, qPrintable(QString::number(mostInside.load())));
    QCOMPARE(gate.waiting(), 0);
}

void TestTurnGate::noPlacesLetsEveryoneThrough()
{
    TurnGate gate(0);
    std::vector<std::unique_ptr<TurnGate::Turn>> turns;
    for (int i = 0; i < 100; ++i)
        turns.push_back(std::make_unique<TurnGate::Turn>(gate));
    QCOMPARE(gate.waiting(), 0);
}

QTEST_GUILESS_MAIN(TestTurnGate)
#include "tst_turngate.moc"
