#ifndef DATA_SHAREDRESULTS_H
#define DATA_SHAREDRESULTS_H

#include "clock.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <functional>
#include <utility>

// Results derived from the judge database that every request thread
// shares, such as the standings table: one computation serves every
// visitor while the database stays as it was.
//
// A result is reused without a question for maxAgeMs after it was last
// confirmed; after that the next request asks the database's change
// version (cheap) and either confirms the result or computes it anew. So a
// result is never older than maxAgeMs plus the time one computation takes
// (while one thread computes, the others keep serving the previous result
// instead of piling up on the database), and with maxAgeMs 0 every request
// gets the result of the data as they are. The version is taken before a
// computation, so a change during it is caught by the next request.
//
// The key holds everything the result depends on besides the database;
// what differs between visitors stays out of key and value. At most
// capacity keys are kept, the least recently used go first.
template<typename Key, typename Value>
class SharedResults
{
public:
    using VersionProbe = std::function<quint64()>;

    SharedResults(VersionProbe version, tarnvik::Clock clock, int capacity)
        : m_version(std::move(version)),
          m_clock(std::move(clock)),
          m_capacity(qMax(1, capacity))
    {
    }

    Value get(const Key& key, qint64 maxAgeMs, const std::function<Value()>& compute)
    {
        const qint64 now = m_clock();
        {
            QMutexLocker locker(&m_lock);
            Entry* entry = find(key, now);
            if (entry && maxAgeMs > 0 && now - entry->confirmedAt < maxAgeMs)
                return entry->value;
        }
        const quint64 version = m_version();
        {
            QMutexLocker locker(&m_lock);
            Entry* entry = find(key, now);
            if (entry && entry->version == version) {
                entry->confirmedAt = now;
                return entry->value;
            }
            if (entry && entry->computing)
                return entry->value;
            if (entry)
                entry->computing = true;
        }
        // Should the computation not come back, the next request computes.
        struct Unmark
        {
            SharedResults* self;
            const Key& key;
            ~Unmark() { self->unmarkComputing(key); }
        } unmark{this, key};
        Value value = compute();
        store(key, Entry{value, version, now, now, false});
        return value;
    }

private:
    struct Entry
    {
        Value value;
        quint64 version;
        qint64 confirmedAt;
        qint64 lastUse;
        bool computing;
    };

    Entry* find(const Key& key, qint64 now)
    {
        const auto found = m_entries.find(key);
        if (found == m_entries.end())
            return nullptr;
        found->lastUse = now;
        return &found.value();
    }

    void unmarkComputing(const Key& key)
    {
        QMutexLocker locker(&m_lock);
        const auto found = m_entries.find(key);
        if (found != m_entries.end())
            found->computing = false;
    }

    void store(const Key& key, Entry entry)
    {
        QMutexLocker locker(&m_lock);
        if (!m_entries.contains(key) && m_entries.size() >= m_capacity) {
            auto oldest = m_entries.begin();
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
                if (it->lastUse < oldest->lastUse)
                    oldest = it;
            }
            m_entries.erase(oldest);
        }
        m_entries.insert(key, std::move(entry));
    }

    const VersionProbe m_version;
    const tarnvik::Clock m_clock;
    const int m_capacity;
    QMutex m_lock;
    QHash<Key, Entry> m_entries;
};

#endif // DATA_SHAREDRESULTS_H
