#ifndef TIMING_TIMEDCACHE_H
#define TIMING_TIMEDCACHE_H

#include <QCache>
#include <QString>

#include <utility>

namespace tarnvik {

// Values stamped with the time they were stored, within a budget of total
// cost; the least recently used go first. The owner states the age it
// still accepts at each lookup and reads the time from its clock (one
// reading can serve a lookup and the store that follows a miss).
//
// Not locked: every owner already holds a lock of its own around it, for
// as long as its step needs (the template cache reads the file under it).
template<typename T>
class TimedCache
{
public:
    explicit TimedCache(int maxCost = 100)
        : m_entries(maxCost)
    {
    }

    void setMaxCost(int maxCost) { m_entries.setMaxCost(maxCost); }
    int maxCost() const { return m_entries.maxCost(); }

    // The value under key if it is younger than maxAgeMs at time now
    // (maxAgeMs 0 accepts any age), marked most recently used; else null.
    // An entry too old for one lookup stays for the next one to judge.
    const T* find(const QString& key, qint64 now, qint64 maxAgeMs)
    {
        const Entry* entry = m_entries.object(key);
        if (!entry || (maxAgeMs != 0 && entry->created <= now - maxAgeMs))
            return nullptr;
        return &entry->value;
    }

    // Stores the value as created at that time. The key's old entry goes
    // first; a value dearer than the whole budget is not kept; least
    // recently used entries make room for the rest.
    void insert(const QString& key, T value, int cost, qint64 created)
    {
        m_entries.insert(key, new Entry{std::move(value), created}, cost);
    }

    // Forgets every entry.
    void clear() { m_entries.clear(); }

private:
    struct Entry
    {
        T value;
        qint64 created;
    };

    QCache<QString, Entry> m_entries;
};

} // namespace tarnvik

#endif // TIMING_TIMEDCACHE_H
