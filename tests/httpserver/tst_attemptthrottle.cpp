/*
 * Checks AttemptThrottle, which counts failures per key and locks a key once its failures reach
 * the allowance. A ManualClock drives it, so time moves only when a test advances it. The policy
 * helper fixes the forget window at 600 s and varies the allowance, first lock and cap. The tests
 * cover when a lock starts and how it is rounded, doubling up to the cap, forgetting old failures,
 * reset on success, and eviction of the oldest keys past maxKeys.
 */
#include "attemptthrottle.h"
#include "manualclock.h"

#include <QtTest>

using tarnvik::AttemptThrottle;

class TestAttemptThrottle : public QObject
{
    Q_OBJECT
private slots:
    void locksAfterTheAllowance();
    void lockDoublesUpToTheCap();
    void oldFailuresAreForgotten();
    void successForgetsTheKey();
    void keysAreBounded();
};

namespace {

AttemptThrottle::Policy policy(int maxFailures, int lockSeconds, int maxLockSeconds)
{
    AttemptThrottle::Policy p;
    p.maxFailures = maxFailures;
    p.lockSeconds = lockSeconds;
    p.maxLockSeconds = maxLockSeconds;
    // The fixed 600 s forget window is why oldFailuresAreForgotten advances exactly 600 * 1000 + 1
    // ms.
    p.forgetSeconds = 600;
    return p;
}

} // namespace

void TestAttemptThrottle::locksAfterTheAllowance()
{
    ManualClock clock(1000000);
    AttemptThrottle throttle(policy(3, 30, 900));
    throttle.setClock(clock.clock());
    throttle.failed("alice");
    throttle.failed("alice");
    QCOMPARE(throttle.lockedSeconds("alice"), 0);
    throttle.failed("alice");
    QCOMPARE(throttle.lockedSeconds("alice"), 30);
    QCOMPARE(throttle.lockedSeconds("bob"), 0);
    // The 30 s lock began at the third failure; 29001 ms later 999 ms remain.
    clock.advance(29001);
    QCOMPARE(throttle.lockedSeconds("alice"), 1); // rounded up
    clock.advance(999);
    QCOMPARE(throttle.lockedSeconds("alice"), 0);
}

void TestAttemptThrottle::lockDoublesUpToTheCap()
{
    ManualClock clock(1000000);
    AttemptThrottle throttle(policy(2, 10, 35));
    throttle.setClock(clock.clock());
    // Allowance 2 with a 10 s first lock: the first failure locks nothing, the second 10 s, the
    // third doubles to 20, and the fourth would be 40 but is capped at 35, as is the fifth.
    const QList<int> expected = {0, 10, 20, 35, 35};
    for (int lock : expected) {
        throttle.failed("k");
        QCOMPARE(throttle.lockedSeconds("k"), lock);
    }
}

void TestAttemptThrottle::oldFailuresAreForgotten()
{
    ManualClock clock(1000000);
    AttemptThrottle throttle(policy(2, 10, 100));
    throttle.setClock(clock.clock());
    throttle.failed("k");
    // The first failure is now 1 ms past the window, so this one counts alone and locks nothing;
    // the next makes two and locks for 10 s.
    clock.advance(600 * 1000 + 1);
    throttle.failed("k");
    QCOMPARE(throttle.lockedSeconds("k"), 0);
    throttle.failed("k");
    QCOMPARE(throttle.lockedSeconds("k"), 10);
}

void TestAttemptThrottle::successForgetsTheKey()
{
    // No clock is set, and nothing here depends on time passing.
    AttemptThrottle throttle(policy(2, 10, 100));
    throttle.failed("k");
    throttle.succeeded("k");
    throttle.failed("k");
    QCOMPARE(throttle.lockedSeconds("k"), 0);
}

void TestAttemptThrottle::keysAreBounded()
{
    ManualClock clock(1000000);
    AttemptThrottle::Policy p = policy(1, 60, 60);
    p.maxKeys = 100;
    AttemptThrottle throttle(p);
    throttle.setClock(clock.clock());
    throttle.failed("first");
    QVERIFY(throttle.lockedSeconds("first") > 0);
    for (int i = 0; i < 1000; ++i) {
        // Each key is 1 ms newer than the last, so "first" is the oldest of all 1001 keys against
        // a limit of 100.
        clock.advance(1);
        throttle.failed(QString::number(i));
    }
    // The newest keys are kept, the oldest made room for them.
    QVERIFY(throttle.lockedSeconds("999") > 0);
    QCOMPARE(throttle.lockedSeconds("first"), 0);
}

QTEST_GUILESS_MAIN(TestAttemptThrottle)
#include "tst_attemptthrottle.moc"
