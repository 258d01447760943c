#ifndef TEMPLATES_TEMPLATECACHE_H
#define TEMPLATES_TEMPLATECACHE_H

#include "clock.h"
#include "templateloader.h"
#include "timedcache.h"

#include <QMutex>
#include <QString>

namespace tarnvik {

// A TemplateLoader that keeps the decoded template files in memory, so a page
// request normally touches no file.
//
// Missing language variants are remembered as empty documents, so the
// language fall-back costs no disk access either. The cache is bounded by the
// total document length in UTF-16 code units (a remembered miss counts the
// length of its name) and evicts the least recently used documents first;
// entries expire after cacheTime milliseconds.
//
// Additional settings:
//   cacheSize  budget in UTF-16 code units (1000000),
//   cacheTime  entry lifetime in milliseconds, 0 = unlimited (60000).
//
// One instance is shared by all request threads.
class TemplateCache : public TemplateLoader
{
    Q_OBJECT
    Q_DISABLE_COPY(TemplateCache)
public:
    TemplateCache(const QSettings* settings, QObject* parent = nullptr);
    ~TemplateCache() override;

    QString loadDocument(const QString& localizedName) override;

private:
    // Tests look inside through this friend (tests/templates).
    friend class TemplatesTestAccess;
    int getCacheTimeout() const;
    int getCacheSize() const;

    const int cacheTimeout;
    const Clock clock;
    TimedCache<QString> cache;
    mutable QMutex mutex;
};

} // namespace tarnvik

#endif // TEMPLATES_TEMPLATECACHE_H
