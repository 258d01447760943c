#include "startup.h"

#include "filelogger.h"
#include "global.h"
#include "httplistener.h"
#include "httpsessionstore.h"
#include "databasematchstore.h"
#include "databaseoptions.h"
#include "judgedatabase.h"
#include "judgesettings.h"
#include "judgevalues.h"
#include "loginthrottle.h"
#include "matchclock.h"
#include "problemcache.h"
#include "requestmapper.h"
#include "staticfilecontroller.h"
#include "templatecache.h"
#include "webcache.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStringList>

namespace {

const char identityName[] = "OrvakWebApp";
const char identityDescription[] = "Orvak Web Server";
const char configFileName[] = "config.ini";
// Names the configuration file outright, for a server whose config.ini
// lives apart from the program (the command line takes no file name).
const char configVariable[] = "JUDGEWEB_CONFIG";

} // namespace

Startup::Startup(int argc, char** argv)
    : Service<QCoreApplication>(argc, argv, QString::fromLatin1(identityName))
{
    setServiceDescription(QString::fromLatin1(identityDescription));
    setStartupType(AutoStartup);
}

void Startup::start()
{
    QString configFile;
    if (!namedConfigFile(&configFile)) {
        // The event loop runs already: it ends at once with this status.
        QCoreApplication::exit(1);
        return;
    }
    if (configFile.isEmpty())
        configFile = searchConfigFile();
    loadJudgeSettings();
    // A database that cannot be opened is reported by the database layer;
    // the pages then show empty results, so start-up goes on.
    JudgeDatabase::instance().initialize(
        QString::fromUtf8(databaseName),
        DatabaseOptions::fromSettings(*openGroup(configFile, QStringLiteral("database"))));
    createLogger(configFile);
    createSharedObjects(configFile);
    // The pages use every object above, so the mapper comes last but one.
    auto* requestMapper = new RequestMapper(QCoreApplication::instance());
    listener = new tarnvik::HttpListener(openGroup(configFile, QStringLiteral("listener")),
                                         requestMapper, QCoreApplication::instance());
}

void Startup::stop()
{
    delete listener;
    listener = nullptr;
    qWarning("OrvakWebServer has been stopped");
}

void Startup::loadJudgeSettings() const
{
    judgeSettings.load();
    databaseName = judgeSettings.database();
    adminName = judgeSettings.admin().toUtf8();
    matchMode = judgeSettings.matchMode();
    intervalSeconds = judgeSettings.intervalSecond();
}

void Startup::createLogger(const QString& configFile) const
{
    logger = new tarnvik::FileLogger(openGroup(configFile, QStringLiteral("logging")), 10000,
                                     QCoreApplication::instance());
    logger->installAsMessageHandler();
}

void Startup::createSharedObjects(const QString& configFile) const
{
    QCoreApplication* app = QCoreApplication::instance();
    sessionStore =
        new tarnvik::HttpSessionStore(openGroup(configFile, QStringLiteral("sessions")), app);
    staticFileController =
        new tarnvik::StaticFileController(openGroup(configFile, QStringLiteral("files")), app);
    templateCache =
        new tarnvik::TemplateCache(openGroup(configFile, QStringLiteral("templates")), app);
    webCache = new WebCache(app);
    // Not QObjects: they live as long as the process, like the values
    // their pages read beside them.
    problemCache = new ProblemCache();
    loginThrottle = new LoginThrottle(openGroup(configFile, QStringLiteral("login")));
    const QSettings* contest = openGroup(configFile, QStringLiteral("contest"));
    loadContestRules(contest);
    if (!JudgeDatabase::instance().ensureWebTables())
        qWarning("Startup: the judge database lacks tables the pages use");
    restoreMatch(configFile, contest);
}

void Startup::restoreMatch(const QString& configFile, const QSettings* contest) const
{
    // The match lives in the judge database, so a restart - and every front
    // end on the same database - continues it.
    MatchClock::instance().setStore(std::make_unique<DatabaseMatchStore>());
    // Earlier versions kept it in a file beside config.ini: a database
    // without any match takes that match over once.
    const QString name =
        contest->value(QStringLiteral("stateFile"), QStringLiteral("match-state.json")).toString();
    const QString file = QFileInfo(configFile).absoluteDir().absoluteFilePath(name);
    if (!QFile::exists(file))
        return;
    MatchRecord latest;
    if (!JudgeDatabase::instance().loadLatestMatch(&latest))
        return;
    if (latest.exists()) {
        qInfo("Startup: %s is not read: the match state lives in the judge database now (the "
              "file may be removed)",
              qPrintable(file));
        return;
    }
    MatchRecord record;
    QString error;
    if (!readStateFile(file, &record, &error)) {
        qWarning("Startup: the match of %s is not taken over: %s", qPrintable(file),
                 qPrintable(error));
        return;
    }
    if (JudgeDatabase::instance().insertMatch(&record))
        qWarning("Startup: the match of %s is taken over into the judge database as match %lld",
                 qPrintable(file), record.id);
}

bool Startup::readStateFile(const QString& file, MatchRecord* record, QString* error) const
{
    QFile input(file);
    QJsonParseError parseError{};
    const QJsonDocument document = input.open(QIODevice::ReadOnly)
                                       ? QJsonDocument::fromJson(input.readAll(), &parseError)
                                       : QJsonDocument();
    const QJsonObject state = document.object();
    record->startMs = qint64(state.value(QStringLiteral("start")).toDouble());
    if (!document.isObject() || record->startMs <= 0) {
        *error = input.isOpen() ? parseError.errorString() : input.errorString();
        if (error->isEmpty() || parseError.error == QJsonParseError::NoError)
            *error = QStringLiteral("no match start in it");
        return false;
    }
    record->plannedEndMs = qint64(state.value(QStringLiteral("end")).toDouble());
    record->freezeMs = qint64(state.value(QStringLiteral("freeze")).toDouble());
    record->freezeLifted = state.value(QStringLiteral("freezeLifted")).toBool();
    // A match ended by hand: the file was last written when it ended.
    const qint64 written = QFileInfo(file).lastModified().toMSecsSinceEpoch();
    if (!state.value(QStringLiteral("running")).toBool()
        && (record->plannedEndMs == 0 || record->plannedEndMs > written))
        record->endedMs = qMax(written, record->startMs);
    record->problems = JudgeDatabase::instance().loadMatchOrder();
    record->mode = matchMode;
    record->penaltyMinutes = penaltyMinutes;
    record->compileErrorPenalty = compileErrorPenalty;
    return true;
}

bool Startup::namedConfigFile(QString* configFile) const
{
    if (!qEnvironmentVariableIsSet(configVariable))
        return true;
    // Whoever sets the variable means that file: when it cannot be read,
    // the server stops rather than serve with another one found elsewhere.
    const QString named = qEnvironmentVariable(configVariable);
    if (named.isEmpty()) {
        qCritical("%s is set but empty; it must name the configuration file", configVariable);
        return false;
    }
    const QFileInfo info(named);
    QFile file(named);
    if (!info.exists()) {
        qCritical("%s names %s, which does not exist", configVariable, qPrintable(named));
        return false;
    }
    if (!info.isFile()) {
        qCritical("%s names %s, which is not a file", configVariable, qPrintable(named));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical("%s names %s, which cannot be read: %s", configVariable, qPrintable(named),
                  qPrintable(file.errorString()));
        return false;
    }
    // Relative paths inside the file are taken from its real directory.
    *configFile = info.canonicalFilePath();
    return true;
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
    for (const QString& dir : searchList) {
        const QFileInfo candidate(dir + QLatin1Char('/') + fileName);
        if (candidate.isFile())
            return candidate.canonicalFilePath();
    }
    for (const QString& dir : searchList)
        qWarning("%s/%s not found", qPrintable(dir), qPrintable(fileName));
    qFatal("Cannot find config file %s", qPrintable(fileName));
    return QString();
}

QSettings* Startup::openGroup(const QString& configFile, const QString& group) const
{
    // Each object keeps reading its own settings object for as long as it
    // lives, so the settings object lives as long as the application.
    auto* settings = new QSettings(configFile, QSettings::IniFormat, QCoreApplication::instance());
    settings->beginGroup(group);
    return settings;
}
