#ifndef TESTS_TIMING_MANUALCLOCK_H
#define TESTS_TIMING_MANUALCLOCK_H

#include "clock.h"

#include <atomic>

// A clock that moves only when the test moves it, for the setClock seam of
// the server's aging objects: ages of 29 and 30 seconds are checked without
// waiting for them. Server threads may read it while the test moves it.
class ManualClock
{
public:
    explicit ManualClock(qint64 startMs)
        : m_now(startMs)
    {
    }

    qint64 now() const { return m_now.load(); }
    void advance(qint64 ms) { m_now.fetch_add(ms); }

    // The clock to hand to setClock; this object must outlive its use.
    tarnvik::Clock clock() const
    {
        return [this] { return now(); };
    }

private:
    std::atomic<qint64> m_now;
};

#endif // TESTS_TIMING_MANUALCLOCK_H
