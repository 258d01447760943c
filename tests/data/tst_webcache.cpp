/*
 * Checks WebCache's rules for serving stored text: an entry older than or exactly as old as the
 * lookup's maximum age is not served, and a maximum age of 0 accepts any age. Stored text must fit
 * a total budget, WebCache::maxTotalCost. Fitting it pushes out the least recently used entries
 * first, and text larger than the budget is refused. ManualClock replaces the real clock where age
 * matters, so ages are exact numbers of milliseconds.
 */
#include "manualclock.h"
#include "webcache.h"

#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// A string of length copies of fill, used to give entries a known size.
QString text(int length, char fill)
{
    return QString(length, QLatin1Char(fill));
}

} // namespace

class TestWebCache : public QObject
{
    Q_OBJECT

private slots:
    void ageLimit_data();
    void ageLimit();
    void oversizedTextIsNotCachedAndDropsTheOldEntry();
    void totalSizeIsBounded();
    void leastRecentlyUsedIsEvictedFirst_data();
    void leastRecentlyUsedIsEvictedFirst();
    void storeReplacesAndStaleEntryStays();
    void usableFromManyThreads();
};

void TestWebCache::ageLimit_data()
{
    QTest::addColumn<qint64>("ageMs");
    QTest::addColumn<qint64>("maxAgeMs");
    QTest::addColumn<bool>("found");
    QTest::newRow("fresh") << qint64(0) << qint64(30000) << true;
    QTest::newRow("29 s") << qint64(29000) << qint64(30000) << true;
    QTest::newRow("1 ms short of 30 s") << qint64(29999) << qint64(30000) << true;
    // At exactly the maximum age the entry no longer counts as fresh: 30000 ms old with a 30000 ms
    // limit is not found, but 29999 ms is.
    QTest::newRow("30 s") << qint64(30000) << qint64(30000) << false;
    QTest::newRow("31 s") << qint64(31000) << qint64(30000) << false;
    // A maximum age of 0 turns the age check off: even 86400000 ms, a full day, is served.
    QTest::newRow("any age accepted") << qint64(86400000) << qint64(0) << true;
}

void TestWebCache::ageLimit()
{
    QFETCH(qint64, ageMs);
    QFETCH(qint64, maxAgeMs);
    QFETCH(bool, found);
    ManualClock clock(1700000000000);
    WebCache cache;
    cache.setClock(clock.clock());
    cache.store("/problem1001", "<h1>A+B</h1>");
    clock.advance(ageMs);
    const QString result = cache.lookup("/problem1001", maxAgeMs);
    QCOMPARE(!result.isNull(), found);
    if (found)
        QCOMPARE(result, QString("<h1>A+B</h1>"));
    // Being too old for one lookup does not remove the entry.
    QCOMPARE(cache.lookup("/problem1001", 0), QString("<h1>A+B</h1>"));
    QVERIFY(cache.lookup("/problem1002", 0).isNull());
}

void TestWebCache::oversizedTextIsNotCachedAndDropsTheOldEntry()
{
    WebCache cache;
    cache.store("page", "old");
    cache.store("other", "kept");
    // 70000 characters exceed the budget: this store is refused and the older "page" entry is
    // removed as well, so no stale text stays under that key.
    cache.store("page", text(70000, 'x'));
    QVERIFY(cache.lookup("page", 0).isNull());
    QCOMPARE(cache.lookup("other", 0), QString("kept"));

    // Text exactly as large as the budget is accepted, but it pushes out every other entry.
    cache.store("exact", text(WebCache::maxTotalCost, 'y'));
    QCOMPARE(cache.lookup("exact", 0).size(), WebCache::maxTotalCost);
    QVERIFY(cache.lookup("other", 0).isNull()); // made room for the full budget
}

void TestWebCache::totalSizeIsBounded()
{
    WebCache cache;
    cache.store("first", text(40000, 'a'));
    cache.store("second", text(40000, 'b'));
    // Two 40000-character entries do not fit together, so storing the second pushes out the first.
    QVERIFY(cache.lookup("first", 0).isNull());
    QCOMPARE(cache.lookup("second", 0), text(40000, 'b'));

    // Many small entries: whatever stays, it fits the budget.
    for (int i = 0; i < 100; ++i)
        cache.store(QString::number(i), text(1000, 'c'));
    int cached = 0;
    for (int i = 0; i < 100; ++i)
        cached += cache.lookup(QString::number(i), 0).isNull() ? 0 : 1;
    // Of 100 entries of 1000 characters, exactly 65 fit the budget; the newest stay and the
    // oldest, "0" among them, are gone.
    QCOMPARE(cached, 65);
    QVERIFY(cache.lookup("99", 0) == text(1000, 'c'));
    QVERIFY(cache.lookup("0", 0).isNull());
}

void TestWebCache::leastRecentlyUsedIsEvictedFirst_data()
{
    QTest::addColumn<bool>("lookUpAFirst");
    QTest::addColumn<QString>("evicted");
    QTest::addColumn<QString>("kept");
    QTest::newRow("untouched: oldest goes") << false << "A"
                                            << "B";
    QTest::newRow("A looked up: B goes") << true << "B"
                                         << "A";
}

void TestWebCache::leastRecentlyUsedIsEvictedFirst()
{
    QFETCH(bool, lookUpAFirst);
    QFETCH(QString, evicted);
    QFETCH(QString, kept);
    WebCache cache;
    cache.store("A", text(30000, 'a'));
    cache.store("B", text(30000, 'b'));
    if (lookUpAFirst)
        QVERIFY(!cache.lookup("A", 0).isNull());
    // Three 30000-character entries do not fit, so storing C pushes out one entry: the one stored
    // first, unless a lookup has just made A the most recently used.
    cache.store("C", text(30000, 'c'));
    QVERIFY(cache.lookup(evicted, 0).isNull());
    QVERIFY(!cache.lookup(kept, 0).isNull());
    QVERIFY(!cache.lookup("C", 0).isNull());
}

void TestWebCache::storeReplacesAndStaleEntryStays()
{
    ManualClock clock(1700000000000);
    WebCache cache;
    cache.setClock(clock.clock());
    cache.store("page", "first");
    clock.advance(40000);
    // A lookup that finds the entry too old returns nothing but leaves it in place.
    QVERIFY(cache.lookup("page", 30000).isNull());
    cache.store("page", "second"); // a re-render refreshes the age
    QCOMPARE(cache.lookup("page", 30000), QString("second"));
    // An empty string is stored as a real entry: a lookup gives a non-null empty string, unlike
    // the null string for a miss.
    cache.store("empty", "");
    QVERIFY(!cache.lookup("empty", 0).isNull());
}

void TestWebCache::usableFromManyThreads()
{
    WebCache cache;
    std::atomic<int> wrong{0};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(QThread::create([&cache, &wrong, t] {
            for (int i = 0; i < 2000; ++i) {
                const QString key = QStringLiteral("/problem%1").arg(i % 50);
                // Each thread writes its own length of value under the same 50 keys, and every
                // value starts with its key.
                const QString value = key + QString(500 + t * 100, QLatin1Char('z'));
                cache.store(key, value);
                const QString seen = cache.lookup(key, 0);
                // A miss is allowed, since entries may be pushed out, but a hit must belong to the
                // key that was asked for.
                if (!seen.isNull() && !seen.startsWith(key))
                    ++wrong;
            }
        }));
        threads.back()->start();
    }
    for (const auto& thread : threads)
        QVERIFY(thread->wait(60000));
    QCOMPARE(wrong.load(), 0);
}

QTEST_GUILESS_MAIN(TestWebCache)
#include "tst_webcache.moc"
