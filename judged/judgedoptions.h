#ifndef JUDGED_JUDGEDOPTIONS_H
#define JUDGED_JUDGEDOPTIONS_H

#include <QString>
#include <QStringList>

// The command line: judged [--workers N] [--once] [--db FILE] [--cache DIR]
// [--no-sandbox].
struct JudgedOptions
{
    int workers = 0; // 0: the settings' max_judging_threads
    bool once = false;
    QString database; // empty: the settings' database
    QString cacheDir; // empty: the default cache directory
    bool noSandbox = false;

    static constexpr int maxWorkers = 64;

    // Parses the arguments; prints help or version and exits for those.
    // False with a message for a bad value.
    static bool parse(const QStringList& arguments, JudgedOptions* options, QString* error);

    // $CACHE_DIRECTORY (set by systemd's CacheDirectory=) when present;
    // else /var/cache/judged for root, whose home the sandbox user cannot
    // enter; else $XDG_CACHE_HOME/Plumex/OrvakOJ/judged (~/.cache/...).
    static QString defaultCacheDir();
};

#endif // JUDGED_JUDGEDOPTIONS_H
