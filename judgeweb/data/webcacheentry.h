#ifndef WEBCACHEENTRY_H
#define WEBCACHEENTRY_H

#include <QString>

struct WebCacheEntry
{
    QString text;
    qint64 created = 0; // ms since the epoch
};

#endif // WEBCACHEENTRY_H
