#ifndef HTTPSERVER_ATTEMPTTHROTTLE_H
#define HTTPSERVER_ATTEMPTTHROTTLE_H

#include "clock.h"

#include <QHash>
#include <QMutex>
#include <QString>

namespace tarnvik {

// Failed attempts counted per key (a user name, a client address): once a
// key has failed maxFailures times, each further failure locks it for a
// time that doubles from lockSeconds up to maxLockSeconds. A key that has
// not failed for forgetSeconds starts afresh. Nothing here waits: callers
// ask how long a key is locked and refuse the attempt with that answer, so
// an attacker cannot tie up threads by failing.
//
// The number of keys is bounded: beyond maxKeys the ones that failed
// longest ago are forgotten first. Safe for use from every thread.
class AttemptThrottle
{
public:
    struct Policy
    {
        int maxFailures = 5;
        int lockSeconds = 30;
        int maxLockSeconds = 900;
        int forgetSeconds = 900;
        int maxKeys = 100000;
    };

    explicit AttemptThrottle(const Policy& policy);

    // Whole seconds (rounded up) the key stays locked; 0 when it may try.
    int lockedSeconds(const QString& key) const;
    void failed(const QString& key);
    // A success forgets the key's failures.
    void succeeded(const QString& key);

    const Policy& policy() const { return m_policy; }

    // Replaces the clock failures and locks are timed with. Meant for tests.
    void setClock(const Clock& clock);

private:
    struct Record
    {
        int failures = 0;
        qint64 lastFailure = 0;
        qint64 lockedUntil = 0;
    };

    qint64 lockMs(int failures) const;
    void makeRoom(qint64 now);

    const Policy m_policy;
    Clock m_clock;
    QHash<QString, Record> m_records;
    mutable QMutex m_mutex;
};

} // namespace tarnvik

#endif // HTTPSERVER_ATTEMPTTHROTTLE_H
