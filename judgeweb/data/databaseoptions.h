#ifndef DATA_DATABASEOPTIONS_H
#define DATA_DATABASEOPTIONS_H

#include <QtGlobal>

class QSettings;

// How the web server uses the judge database: group "database" of
// config.ini. Every key is optional; the defaults below are the built-in ones.
struct DatabaseOptions
{
    // The longest a shared result may be served without asking whether
    // the database changed; see resultsMaxAgeMs.
    static constexpr int maxResultsAgeMs = 1000;

    // "acquisitionSpacing": least time in milliseconds between two handle
    // acquisitions anywhere in the process; 0 = none.
    int acquisitionSpacingMs = 10;
    // "connectionCacheSize": KiB of database pages each thread's
    // connection keeps in memory (SQLite's own default is about 2000).
    int connectionCacheKiB = 256;
    // "connectionMapSize": bytes of the file each connection may map into
    // memory; 0 reads through the system's file cache instead.
    qint64 connectionMapBytes = 0;
    // "resultsMaxAge": milliseconds a shared result (the standings table,
    // the status list's counts) is served before the next request asks
    // whether the database changed since it was computed; 0 asks on every
    // request. At most maxResultsAgeMs.
    int resultsMaxAgeMs = 500;
    // "pagesAtOnce": most pages computed from the database at the same
    // time; the others wait their turn in arrival order. 0 = no limit.
    // Default twice the processors.
    int pagesAtOnce = defaultPagesAtOnce();

    static int defaultPagesAtOnce();

    // The options of a settings object positioned on its group; a missing
    // key keeps its default, a value out of range is brought into it.
    static DatabaseOptions fromSettings(const QSettings& settings);
};

#endif // DATA_DATABASEOPTIONS_H
