#ifndef CLOCKEDWEBCACHE_H
#define CLOCKEDWEBCACHE_H

#include <QAtomicInteger>

#include "webcache.h"

// The web cache with a clock the test can move forward, so the 30-second
// age limit of the problem page is checked without waiting for it.
class ClockedWebCache : public WebCache
{
public:
    explicit ClockedWebCache(QObject* parent = nullptr)
        : WebCache(parent)
    {
    }

    void advance(qint64 ms) { m_offset.fetchAndAddOrdered(ms); }

protected:
    qint64 currentTimeMs() const override
    {
        return WebCache::currentTimeMs() + m_offset.loadAcquire();
    }

private:
    QAtomicInteger<qint64> m_offset{0};
};

#endif // CLOCKEDWEBCACHE_H
