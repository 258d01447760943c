/*
 * Keeps one failure record per key in a hash behind one mutex. failed() resets a stale record,
 * counts the failure and sets a lock deadline from lockMs(). lockedSeconds() only reads that
 * deadline, and succeeded() drops the record. makeRoom() runs only before a new key is inserted.
 */
#include "attemptthrottle.h"

#include <QMutexLocker>

#include <algorithm>
#include <vector>

namespace tarnvik {

AttemptThrottle::AttemptThrottle(const Policy& policy)
    : m_policy(policy),
      m_clock(systemClock())
{
}

void AttemptThrottle::setClock(const Clock& clock)
{
    QMutexLocker locker(&m_mutex);
    m_clock = clock;
}

int AttemptThrottle::lockedSeconds(const QString& key) const
{
    QMutexLocker locker(&m_mutex);
    const auto it = m_records.constFind(key);
    if (it == m_records.constEnd())
        return 0;
    const qint64 left = it->lockedUntil - m_clock();
    // Rounds up: 1 ms left gives 1 second, 1000 ms gives 1, 1001 ms gives 2.
    return left > 0 ? int((left + 999) / 1000) : 0;
}

qint64 AttemptThrottle::lockMs(int failures) const
{
    if (m_policy.maxFailures <= 0 || failures < m_policy.maxFailures)
        return 0;
    // Doubles with every failure beyond the allowance, up to the cap.
    const int doublings = std::min(failures - m_policy.maxFailures, 20);
    // With the default policy the 5th failure locks for 30 s, the 6th for 60 s and the 9th for 480
    // s; the 10th would give 960 s and is capped at 900 s. Limiting the shift to 20 doublings
    // keeps it within qint64.
    const qint64 seconds = std::min<qint64>(qint64(m_policy.lockSeconds) << doublings,
                                            qint64(m_policy.maxLockSeconds));
    // A negative lockSeconds or maxLockSeconds comes out as no lock.
    return std::max<qint64>(seconds, 0) * 1000;
}

void AttemptThrottle::failed(const QString& key)
{
    QMutexLocker locker(&m_mutex);
    const qint64 now = m_clock();
    auto it = m_records.find(key);
    if (it == m_records.end()) {
        // Only a new key can grow the hash, so room is made just here.
        makeRoom(now);
        it = m_records.insert(key, Record());
    } else if (now - it->lastFailure > qint64(m_policy.forgetSeconds) * 1000) {
        *it = Record();
    }
    // A record reset above starts again at one failure.
    ++it->failures;
    it->lastFailure = now;
    const qint64 lock = lockMs(it->failures);
    if (lock > 0)
        it->lockedUntil = now + lock;
}

void AttemptThrottle::succeeded(const QString& key)
{
    QMutexLocker locker(&m_mutex);
    m_records.remove(key);
}

void AttemptThrottle::makeRoom(qint64 now)
{
    if (m_records.size() < m_policy.maxKeys)
        return;
    // First whatever is neither locked nor remembered any more ...
    const qint64 forget = qint64(m_policy.forgetSeconds) * 1000;
    for (auto it = m_records.begin(); it != m_records.end();) {
        // Keeps anything still locked or failed within forgetSeconds.
        if (it->lockedUntil <= now && now - it->lastFailure > forget)
            it = m_records.erase(it);
        else
            ++it;
    }
    if (m_records.size() < m_policy.maxKeys)
        return;
    // ... then the keys that failed longest ago, a tenth at a time so the
    // walk is paid once for many insertions.
    std::vector<std::pair<qint64, QString>> byAge;
    byAge.reserve(size_t(m_records.size()));
    for (auto it = m_records.cbegin(); it != m_records.cend(); ++it)
        byAge.emplace_back(it->lastFailure, it.key());
    // At least one key goes; 100000 records drop 10000.
    const size_t drop = std::max<size_t>(1, byAge.size() / 10);
    // Moves the drop oldest failures to the front, in no particular order among themselves.
    std::nth_element(byAge.begin(), byAge.begin() + long(drop - 1), byAge.end());
    for (size_t i = 0; i < drop; ++i)
        m_records.remove(byAge[i].second);
}

} // namespace tarnvik
