#include "templatecache.h"

#include <QMutexLocker>
#include <QSettings>

namespace tarnvik {

TemplateCache::TemplateCache(const QSettings* settings, QObject* parent)
    : TemplateLoader(settings, parent),
      cacheTimeout(settings->value(QStringLiteral("cacheTime"), QStringLiteral("60000")).toInt()),
      clock(systemClock())
{
    cache.setMaxCost(
        settings->value(QStringLiteral("cacheSize"), QStringLiteral("1000000")).toInt());
}

TemplateCache::~TemplateCache() = default;

QString TemplateCache::loadDocument(const QString& localizedName)
{
    const qint64 now = clock();
    QMutexLocker locker(&mutex);

    if (const QString* cached = cache.find(localizedName, now, cacheTimeout))
        return *cached;

    // The file is read under the lock, so a miss is handled once even when
    // many threads ask for the same page at the same moment.
    const QString document = TemplateLoader::loadDocument(localizedName);
    // Missing files are cached as empty documents. Their names come from the
    // client's "Accept-Language", so at no cost they could pile up without
    // bound; each costs its name's length instead. A document larger than
    // the whole budget is not kept (the cache deletes it).
    const int cost = document.isEmpty() ? localizedName.size() : document.size();
    cache.insert(localizedName, document, cost, now);
    return document;
}

int TemplateCache::getCacheTimeout() const
{
    return cacheTimeout;
}

int TemplateCache::getCacheSize() const
{
    QMutexLocker locker(&mutex);
    return cache.maxCost();
}

} // namespace tarnvik
