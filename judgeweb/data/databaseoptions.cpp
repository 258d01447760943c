/*
 * Reads the "database" group into DatabaseOptions, keeping each default for a missing or
 * non-numeric key and clamping every other value into its range.
 */
#include "databaseoptions.h"

#include <QSettings>
#include <QThread>

namespace {

qint64 numberOr(const QSettings& settings, const char* key, qint64 fallback)
{
    bool ok = false;
    // A missing key and text that is not a whole number both fail the conversion and keep the
    // fallback, so "abc" leaves the default rather than giving 0.
    const qint64 value = settings.value(QLatin1String(key)).toLongLong(&ok);
    return ok ? value : fallback;
}

} // namespace

DatabaseOptions DatabaseOptions::fromSettings(const QSettings& settings)
{
    DatabaseOptions options;
    options.acquisitionSpacingMs = int(qBound<qint64>(
        0, numberOr(settings, "acquisitionSpacing", options.acquisitionSpacingMs), 60000));
    options.connectionCacheKiB = int(qBound<qint64>(
        16, numberOr(settings, "connectionCacheSize", options.connectionCacheKiB), 1 << 20));
    options.connectionMapBytes =
        qMax<qint64>(0, numberOr(settings, "connectionMapSize", options.connectionMapBytes));
    options.resultsMaxAgeMs = int(qBound<qint64>(
        0, numberOr(settings, "resultsMaxAge", options.resultsMaxAgeMs), maxResultsAgeMs));
    options.pagesAtOnce =
        int(qBound<qint64>(0, numberOr(settings, "pagesAtOnce", options.pagesAtOnce), 10000));
    return options;
}

int DatabaseOptions::defaultPagesAtOnce()
{
    // With 4 logical processors this gives 8; a count below 1 still gives 2.
    return 2 * qMax(1, QThread::idealThreadCount());
}
