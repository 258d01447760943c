#ifndef DATA_PROBLEMCACHE_H
#define DATA_PROBLEMCACHE_H

#include "clock.h"
#include "problemrecord.h"
#include "timedcache.h"

#include <QMutex>

// The problems as the problem page shows them, read from the judge
// database at most once per maxAgeMs each: a popular problem costs one
// read however many visitors open it. Only the problem is kept; whatever
// depends on the visitor is added by the page on every request.
class ProblemCache
{
public:
    struct Entry
    {
        ProblemRecord record; // all empty for a problem that does not exist
        bool found = false;   // the problem exists (and was read)
        qint64 loadedAt = 0;  // when it was read, for keys of renderings made from it
    };

    explicit ProblemCache(qint64 maxAgeMs = 30000);

    // The problem, read now unless a read younger than maxAgeMs is kept.
    // Concurrent first requests of one problem read it once.
    Entry problem(int id);

    // Replaces the clock ages are measured with. Meant for tests.
    void setClock(const tarnvik::Clock& clock);

private:
    const qint64 m_maxAgeMs;
    tarnvik::Clock m_clock;
    tarnvik::TimedCache<Entry> m_entries;
    QMutex m_lock;
};

#endif // DATA_PROBLEMCACHE_H
