/*
 * Turns the daemon's command line into JudgedOptions. It leaves the defaults (zero workers, empty
 * database and cache) for the caller to resolve from the settings. It also works out the default
 * cache directory, which the --cache help text shows.
 */
#include "judgedoptions.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>

#include <unistd.h>

bool JudgedOptions::parse(const QStringList& arguments, JudgedOptions* options, QString* error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Judges the submissions of the judge database: compiles them and runs"
                       " every test in a sandbox, then writes result, score, time and memory."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption workers(
        QStringLiteral("workers"),
        QStringLiteral("Submissions judged at once (default: max_judging_threads of the judge"
                       " settings, at least 1)."),
        QStringLiteral("N"));
    const QCommandLineOption once(QStringLiteral("once"),
                                  QStringLiteral("Judge everything waiting, then exit."));
    const QCommandLineOption database(
        QStringLiteral("db"),
        QStringLiteral("The judge database (default: the settings' database)."),
        QStringLiteral("FILE"));
    const QCommandLineOption cache(
        QStringLiteral("cache"),
        QStringLiteral("Directory for unpacked test data and work files (default: %1).")
            .arg(defaultCacheDir()),
        QStringLiteral("DIR"));
    const QCommandLineOption noSandbox(
        QStringLiteral("no-sandbox"),
        QStringLiteral("Run programs without isolation. For development only: contestants'"
                       " programs can then read and change everything the judge can."));
    parser.addOptions({workers, once, database, cache, noSandbox});
    // process() handles --help and --version itself and exits on an unknown option or a missing
    // value, so only value checks remain below.
    parser.process(arguments);

    JudgedOptions result;
    // An absent --workers leaves 0, which means the settings decide. A given value must parse as
    // an integer from 1 to maxWorkers (64), so "0", "abc" and "65" all fail.
    if (parser.isSet(workers)) {
        bool ok = false;
        result.workers = parser.value(workers).toInt(&ok);
        if (!ok || result.workers < 1 || result.workers > maxWorkers) {
            *error = QStringLiteral("--workers takes a number from 1 to %1").arg(maxWorkers);
            return false;
        }
    }
    result.once = parser.isSet(once);
    result.database = parser.value(database);
    result.cacheDir = parser.value(cache);
    result.noSandbox = parser.isSet(noSandbox);
    // The caller's options are written only at the very end, so on every failure path the caller's
    // struct stays unchanged.
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first());
        return false;
    }
    *options = result;
    return true;
}

QString JudgedOptions::defaultCacheDir()
{
    const QString systemd = qEnvironmentVariable("CACHE_DIRECTORY");
    // CACHE_DIRECTORY may list several colon-separated directories, and only the first is used:
    // "a:b" gives "a".
    if (!systemd.isEmpty())
        return systemd.split(QLatin1Char(':')).first();
    if (::geteuid() == 0)
        return QStringLiteral("/var/cache/judged");
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
           + QStringLiteral("/Plumex/OrvakOJ/judged");
}
