/*
 * Keeps matches in a mutex-guarded list whose ids are 1-based positions, so the newest match is
 * the last entry. Every call returns true because memory cannot fail to be read.
 */
#include "matchstore.h"

#include <QMutexLocker>

bool MemoryMatchStore::latest(MatchRecord* record)
{
    QMutexLocker locker(&m_lock);
    *record = m_records.isEmpty() ? MatchRecord() : m_records.last();
    return true;
}

bool MemoryMatchStore::start(MatchRecord* record, qint64 nowMs)
{
    QMutexLocker locker(&m_lock);
    // Starting over a running match ends it at nowMs first.
    if (!m_records.isEmpty() && m_records.last().runningAt(nowMs))
        m_records.last().endedMs = nowMs;
    record->id = m_records.size() + 1;
    m_records.append(*record);
    return true;
}

bool MemoryMatchStore::end(qint64 id, qint64 nowMs)
{
    QMutexLocker locker(&m_lock);
    for (MatchRecord& record : m_records) {
        if (record.id == id && record.runningAt(nowMs))
            record.endedMs = nowMs;
    }
    return true;
}

bool MemoryMatchStore::liftFreeze(qint64 id)
{
    QMutexLocker locker(&m_lock);
    for (MatchRecord& record : m_records) {
        if (record.id == id)
            record.freezeLifted = true;
    }
    return true;
}
