/*
 * Serialises every lookup, store and clock change through one mutex around the timed cache,
 * reading the clock under that lock.
 */
#include "webcache.h"

#include <QMutexLocker>

WebCache::WebCache(QObject* parent)
    : QObject(parent),
      m_clock(tarnvik::systemClock()),
      m_cache(maxTotalCost)
{
}

WebCache::~WebCache() = default;

QString WebCache::lookup(const QString& key, qint64 maxAgeMs)
{
    QMutexLocker locker(&m_lock);
    const QString* text = m_cache.find(key, m_clock(), maxAgeMs);
    // A miss or an entry that is too old gives a null text.
    return text ? *text : QString();
}

void WebCache::store(const QString& key, const QString& value)
{
    QMutexLocker locker(&m_lock);
    // The cost is the length in UTF-16 code units, so the budget counts characters of text rather
    // than bytes.
    m_cache.insert(key, value, value.size(), m_clock());
}

void WebCache::setClock(const tarnvik::Clock& clock)
{
    QMutexLocker locker(&m_lock);
    m_clock = clock;
}
