#include "manualclock.h"
#include "sharedresults.h"
#include "workerthread.h"

#include <QSemaphore>
#include <QString>
#include <QtTest>

#include <atomic>

// Results shared by all request threads: how long one is served without a
// question, when the database's change version makes it be computed anew,
// and what the others get while one thread computes.
class TestSharedResults : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void servedWithoutAQuestionForMaxAge();
    void confirmedWhileTheDatabaseIsUnchanged();
    void computedAgainOnceTheDatabaseChanged();
    void maxAgeZeroAsksOnEveryRequest();
    void keysAreSeparateAndTheLeastRecentlyUsedGo();
    void othersKeepThePreviousResultWhileOneComputes();
    void computationStartedBeforeAChangeIsNotTakenForCurrent();

private:
    QString get(const QString& key, qint64 maxAgeMs);

    ManualClock m_clock{1000000};
    std::atomic<quint64> m_version{1};
    std::atomic<int> m_questions{0};
    std::atomic<int> m_computations{0};
    std::unique_ptr<SharedResults<QString, QString>> m_results;
};

void TestSharedResults::init()
{
    m_version = 1;
    m_questions = 0;
    m_computations = 0;
    m_results = std::make_unique<SharedResults<QString, QString>>(
        [this] {
            ++m_questions;
            return m_version.load();
        },
        m_clock.clock(), 2);
}

// The result of key, computed as "key@version#n" when it has to be.
QString TestSharedResults::get(const QString& key, qint64 maxAgeMs)
{
    return m_results->get(key, maxAgeMs, [this, key] {
        return QStringLiteral("%1@%2#%3").arg(key).arg(m_version.load()).arg(++m_computations);
    });
}

void TestSharedResults::servedWithoutAQuestionForMaxAge()
{
    QCOMPARE(get("table", 500), QString("table@1#1"));
    QCOMPARE(m_questions.load(), 1);
    m_version = 2; // changed, but nobody asks yet
    m_clock.advance(499);
    QCOMPARE(get("table", 500), QString("table@1#1"));
    QCOMPARE(m_questions.load(), 1);
    // At the age limit the next request asks, and sees the change.
    m_clock.advance(1);
    QCOMPARE(get("table", 500), QString("table@2#2"));
    QCOMPARE(m_questions.load(), 2);
}

void TestSharedResults::confirmedWhileTheDatabaseIsUnchanged()
{
    QCOMPARE(get("table", 500), QString("table@1#1"));
    for (int i = 0; i < 5; ++i) {
        m_clock.advance(600);
        QCOMPARE(get("table", 500), QString("table@1#1"));
    }
    QCOMPARE(m_questions.load(), 6);
    QCOMPARE(m_computations.load(), 1);
    // A confirmation starts the age anew.
    m_version = 2;
    m_clock.advance(400);
    QCOMPARE(get("table", 500), QString("table@1#1"));
}

void TestSharedResults::computedAgainOnceTheDatabaseChanged()
{
    QCOMPARE(get("table", 1000), QString("table@1#1"));
    m_version = 7;
    m_clock.advance(1000);
    QCOMPARE(get("table", 1000), QString("table@7#2"));
    QCOMPARE(get("table", 1000), QString("table@7#2"));
    QCOMPARE(m_computations.load(), 2);
}

void TestSharedResults::maxAgeZeroAsksOnEveryRequest()
{
    QCOMPARE(get("table", 0), QString("table@1#1"));
    QCOMPARE(get("table", 0), QString("table@1#1"));
    QCOMPARE(m_questions.load(), 2);
    m_version = 2;
    QCOMPARE(get("table", 0), QString("table@2#2"));
    QCOMPARE(m_computations.load(), 2);
}

void TestSharedResults::keysAreSeparateAndTheLeastRecentlyUsedGo()
{
    QCOMPARE(get("a", 500), QString("a@1#1"));
    m_clock.advance(1);
    QCOMPARE(get("b", 500), QString("b@1#2"));
    m_clock.advance(1);
    QCOMPARE(get("a", 500), QString("a@1#1"));
    m_clock.advance(1);
    // Capacity two: c takes the place of b, the least recently used.
    QCOMPARE(get("c", 500), QString("c@1#3"));
    m_clock.advance(1);
    QCOMPARE(get("a", 500), QString("a@1#1"));
    QCOMPARE(get("b", 500), QString("b@1#4"));
}

void TestSharedResults::othersKeepThePreviousResultWhileOneComputes()
{
    QCOMPARE(get("table", 0), QString("table@1#1"));
    m_version = 2;

    QSemaphore computing;
    QSemaphore mayFinish;
    QSemaphore finished;
    QString slowResult;
    WorkerThread slow;
    slow.post([&] {
        slowResult = m_results->get(QStringLiteral("table"), 0, [&] {
            computing.release();
            mayFinish.acquire();
            return QStringLiteral("table@2");
        });
        finished.release();
    });
    QVERIFY(computing.tryAcquire(1, 20000));
    // Meanwhile: the previous result, not a second computation.
    QCOMPARE(get("table", 0), QString("table@1#1"));
    QCOMPARE(m_computations.load(), 1);

    mayFinish.release();
    QVERIFY(finished.tryAcquire(1, 20000));
    QCOMPARE(slowResult, QString("table@2"));
    QCOMPARE(get("table", 0), QString("table@2"));
}

void TestSharedResults::computationStartedBeforeAChangeIsNotTakenForCurrent()
{
    // The version is read before computing: data changed during the
    // computation make the next request compute again.
    QString result = m_results->get(QStringLiteral("table"), 0, [this] {
        m_version = 2; // a commit while the rows are read
        return QStringLiteral("read during the commit");
    });
    QCOMPARE(result, QString("read during the commit"));
    QCOMPARE(get("table", 0), QString("table@2#1"));
}

QTEST_GUILESS_MAIN(TestSharedResults)
#include "tst_sharedresults.moc"
