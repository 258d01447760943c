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
//
// The organiser's tool notes every change it makes to a problem in the
// judge database (a new limit on contest day must not wait for maxAgeMs).
// At most once per changeCheckMs the cache asks for the latest note, one
// look at an index, and forgets every problem when there is a new one.
class ProblemCache
{
public:
    struct Entry
    {
        ProblemRecord record; // all empty for a problem that does not exist
        bool found = false;   // the problem exists (and was read)
        qint64 loadedAt = 0;  // when it was read
        quint64 serial = 0;   // which read this is, for keys of renderings made from it
    };

    explicit ProblemCache(qint64 maxAgeMs = 30000, qint64 changeCheckMs = 500);

    // The problem, read now unless a read younger than maxAgeMs is kept
    // and no change was noted since. Concurrent first requests of one
    // problem read it once.
    Entry problem(int id);

    // Replaces the clock ages are measured with. Meant for tests.
    void setClock(const tarnvik::Clock& clock);

private:
    // Forgets every problem when the tool noted a change since the last
    // look (or the database cannot say); looks at most once per
    // changeCheckMs. Called with the lock held.
    void forgetIfChanged(qint64 now);

    const qint64 m_maxAgeMs;
    const qint64 m_changeCheckMs;
    tarnvik::Clock m_clock;
    tarnvik::TimedCache<Entry> m_entries;
    bool m_checked = false;
    qint64 m_checkedAt = 0;
    qint64 m_latestChange = -1;
    quint64 m_reads = 0;
    QMutex m_lock;
};

#endif // DATA_PROBLEMCACHE_H
