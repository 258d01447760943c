/*
 * Implements the process-wide match clock over a replaceable MatchStore. Every public method takes
 * m_lock, then goes through refreshed() or reread(). These copy the store's newest record into
 * m_record at most every m_refreshMs milliseconds and publish its start time and running flag to
 * the shared globals. Writes (start, end, liftFreeze) go to the store and are read back at once,
 * so the cached record reflects them.
 */
#include "matchclock.h"

#include <QMutexLocker>

#include "judgevalues.h"
#include "matchstore.h"

MatchClock& MatchClock::instance()
{
    // Function-local static: built on first use, with thread-safe initialisation since C++11.
    static MatchClock clock;
    return clock;
}

MatchClock::MatchClock()
    : m_store(std::make_unique<MemoryMatchStore>())
{
}

MatchClock::~MatchClock() = default;

void MatchClock::setClock(tarnvik::Clock clock)
{
    QMutexLocker locker(&m_lock);
    m_clock = std::move(clock);
}

qint64 MatchClock::now() const
{
    QMutexLocker locker(&m_lock);
    return m_clock();
}

void MatchClock::setStore(std::unique_ptr<MatchStore> store)
{
    QMutexLocker locker(&m_lock);
    m_store = std::move(store);
    m_read = false;
}

void MatchClock::setRefreshInterval(int ms)
{
    QMutexLocker locker(&m_lock);
    m_refreshMs = ms;
}

bool MatchClock::start(qint64 startMs, qint64 endMs, qint64 freezeMs)
{
    QMutexLocker locker(&m_lock);
    MatchRecord record;
    record.startMs = startMs;
    // An end not after the start means no planned end; a freeze needs an end and must fall in
    // [start, end), e.g. start 1000, end 5000, freeze 5000 gives freeze 0.
    record.plannedEndMs = endMs > startMs ? endMs : 0;
    record.freezeMs =
        record.plannedEndMs != 0 && freezeMs >= startMs && freezeMs < endMs ? freezeMs : 0;
    record.mode = matchMode;
    record.penaltyMinutes = penaltyMinutes;
    record.compileErrorPenalty = compileErrorPenalty;
    const bool stored = m_store->start(&record, startMs);
    reread();
    return stored;
}

bool MatchClock::end()
{
    QMutexLocker locker(&m_lock);
    const MatchRecord record = refreshed();
    // With no match recorded there is nothing to end, and that counts as success.
    const bool stored = !record.exists() || m_store->end(record.id, m_clock());
    reread();
    return stored;
}

bool MatchClock::liftFreeze()
{
    QMutexLocker locker(&m_lock);
    const MatchRecord record = refreshed();
    const bool stored = !record.exists() || m_store->liftFreeze(record.id);
    reread();
    return stored;
}

void MatchClock::reset()
{
    QMutexLocker locker(&m_lock);
    m_read = false;
    m_record = MatchRecord();
    // Publishes the empty record at once, so matchStarted and matchStartTime clear before the next
    // read.
    publish(m_record, m_clock());
}

MatchRecord MatchClock::current()
{
    QMutexLocker locker(&m_lock);
    return refreshed();
}

bool MatchClock::isRunning()
{
    QMutexLocker locker(&m_lock);
    return refreshed().runningAt(m_clock());
}

MatchPlan MatchClock::plan()
{
    QMutexLocker locker(&m_lock);
    const MatchRecord record = refreshed();
    MatchPlan plan;
    plan.running = record.runningAt(m_clock());
    plan.startMs = record.startMs;
    plan.endMs = record.plannedEndMs;
    plan.freezeMs = record.freezeMs;
    plan.freezeLifted = record.freezeLifted;
    return plan;
}

bool MatchClock::scoreboardFrozen()
{
    QMutexLocker locker(&m_lock);
    return refreshed().frozenAt(m_clock());
}

MatchRecord MatchClock::refreshed()
{
    if (!m_read || m_sinceRead.hasExpired(m_refreshMs))
        reread();
    // The planned end may have come since the last reading.
    publish(m_record, m_clock());
    return m_record;
}

void MatchClock::reread()
{
    MatchRecord record;
    // A store that cannot be read leaves what was known (a busy database
    // must not end the match for the pages).
    if (m_store->latest(&record))
        m_record = record;
    m_read = true;
    m_sinceRead.start();
    publish(m_record, m_clock());
}

void MatchClock::publish(const MatchRecord& record, qint64 now)
{
    matchStartTime = record.exists() ? QString::number(record.startMs) : QString();
    // Going through GuardedText and the atomic lets other threads read these without m_lock.
    matchStarted = record.runningAt(now);
}

bool matchRunning()
{
    return MatchClock::instance().isRunning();
}

bool matchOver()
{
    const MatchPlan plan = MatchClock::instance().plan();
    // startMs 0 means no match was ever recorded, so that case is not over.
    return !plan.running && plan.startMs > 0;
}
