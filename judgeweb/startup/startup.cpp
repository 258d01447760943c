#include "startup.h"

#include "filelogger.h"
#include "global.h"
#include "templatecache.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace {

const char identityName[] = "OrvakWebApp";
const char identityDescription[] = "Orvak Web Server";
const char configFileName[] = "config.ini";

} // namespace

Startup::Startup(int argc, char **argv)
    : Service<QCoreApplication>(argc, argv, QString::fromLatin1(identityName))
{
    setServiceDescription(QString::fromLatin1(identityDescription));
    setStartupType(AutoStartup);
}

void Startup::start()
{
    QCoreApplication *app = QCoreApplication::instance();
    const QString configFile = searchConfigFile();

    logger = new tarnvik::FileLogger(openGroup(configFile, QStringLiteral("logging")), 10000, app);
    logger->installAsMessageHandler();

    templateCache = new tarnvik::TemplateCache(openGroup(configFile, QStringLiteral("templates")), app);
}

void Startup::stop()
{
    qWarning("OrvakWebServer has been stopped");
}

QString Startup::searchConfigFile() const
{
    const QString binDir = QCoreApplication::applicationDirPath();
    const QString fileName = QString::fromLatin1(configFileName);
    const QStringList searchList = {
        binDir,
        binDir + QStringLiteral("/etc"),
        binDir + QStringLiteral("/../etc"),
        binDir + QStringLiteral("/../OrvakWebApp/etc"),
        binDir + QStringLiteral("/../../OrvakWebApp/etc"),
        QDir::rootPath() + QStringLiteral("etc/opt"),
        QDir::rootPath() + QStringLiteral("etc"),
    };
    for (const QString &dir : searchList) {
        const QFileInfo candidate(dir + QLatin1Char('/') + fileName);
        if (candidate.isFile())
            return candidate.canonicalFilePath();
    }
    for (const QString &dir : searchList)
        qWarning("%s/%s not found", qPrintable(dir), qPrintable(fileName));
    qFatal("Cannot find config file %s", qPrintable(fileName));
    return QString();
}

QSettings *Startup::openGroup(const QString &configFile, const QString &group) const
{
    // Each object keeps reading its own settings object for as long as it
    // lives, so the settings object lives as long as the application.
    auto *settings = new QSettings(configFile, QSettings::IniFormat, QCoreApplication::instance());
    settings->beginGroup(group);
    return settings;
}
