#ifndef DATA_WEBCACHE_H
#define DATA_WEBCACHE_H

#include "clock.h"
#include "timedcache.h"

#include <QMutex>
#include <QObject>
#include <QString>

// Recently rendered page texts, bounded to 65536 UTF-16 code units in
// total, evicted least recently used first. Each lookup states how old an
// entry it still accepts.
class WebCache : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxTotalCost = 65536;

    explicit WebCache(QObject* parent = nullptr);
    ~WebCache() override;

    // The cached text, or a null text when none is younger than maxAgeMs
    // (0 accepts any age).
    QString lookup(const QString& key, qint64 maxAgeMs);
    void store(const QString& key, const QString& value);

    // Replaces the clock entry ages are measured with. Meant for tests.
    void setClock(const tarnvik::Clock& clock);

private:
    tarnvik::Clock m_clock;
    tarnvik::TimedCache<QString> m_cache;
    QMutex m_lock;
};

#endif // DATA_WEBCACHE_H
