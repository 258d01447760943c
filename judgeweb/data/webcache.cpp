#include "webcache.h"

#include "webcacheentry.h"

#include <QDateTime>
#include <QMutexLocker>

WebCache::WebCache(QObject* parent)
    : QObject(parent),
      m_cache(maxTotalCost)
{
}

WebCache::~WebCache() = default;

QString WebCache::lookup(const QString& key, qint64 maxAgeMs)
{
    const qint64 now = currentTimeMs();
    QMutexLocker locker(&m_lock);
    const WebCacheEntry* entry = m_cache.object(key); // also marks it most recent
    if (entry && (maxAgeMs == 0 || entry->created > now - maxAgeMs))
        return entry->text;
    return QString();
}

void WebCache::store(const QString& key, const QString& value)
{
    auto* entry = new WebCacheEntry{value, currentTimeMs()};
    QMutexLocker locker(&m_lock);
    // QCache drops the key's old entry first, refuses (and deletes) an entry
    // dearer than the whole budget, and evicts least recently used ones.
    m_cache.insert(key, entry, value.size());
}

qint64 WebCache::currentTimeMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}
