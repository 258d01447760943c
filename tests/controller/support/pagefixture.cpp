/*
 * Sets up, in a temporary directory, what the web server's start-up would: a native settings store
 * for the judging program, a SQLite judge database, a config.ini read through one QSettings object
 * per group, the server objects published through global pointers, and a TestServer serving the
 * RequestMapper. start has to do this in order: the store is written before judgeSettings.load
 * reads it, judge.db and its tables exist before JudgeDatabase is initialized on it, and the
 * config groups exist before createServerObjects hands them to the objects. After that, tests add
 * rows through the fixture's own connection, move the match and the cache clock, and read the log
 * file.
 */
#include "pagefixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "databasematchstore.h"
#include "filelogger.h"
#include "global.h"
#include "httpsessionstore.h"
#include "judgedatabase.h"
#include "judgesettings.h"
#include "judgevalues.h"
#include "judgeschema.h"
#include "loginthrottle.h"
#include "matchclock.h"
#include "manualclock.h"
#include "problemcache.h"
#include "pageclient.h"
#include "passwordhash.h"
#include "requestmapper.h"
#include "staticfilecontroller.h"
#include "templatecache.h"
#include "testserver.h"
#include "webcache.h"

namespace {

// These tables are made on the new judge.db before JudgeDatabase opens it. "desc" is quoted
// because it is an SQL keyword. submitime defaults to the local time of the insert.
const char* const kSchema[] = {
    "create table users (id integer primary key autoincrement, user text unique, pass text, ip text)",
    "create table problem (id integer primary key, title text, \"desc\" text, input text, output text,"
    " sampleinput text, sampleoutput text, tips text, memorylimit integer, timelimit integer,"
    " accepted integer, submitted integer, data blob)",
    "create table solution (id integer primary key autoincrement, code text, uid text, pid integer,"
    " lang integer, result integer, ip text,"
    " submitime text default (datetime('now','localtime')), score integer, time integer,"
    " memory integer)",
    "create table match (orderid text)",
};

} // namespace

// A UUID in the connection name keeps each fixture's QSqlDatabase connection separate, because
// addDatabase with an existing name replaces that connection.
PageFixture::PageFixture()
    : m_connection(QStringLiteral("fixture-") + QUuid::createUuid().toString())
{
}

PageFixture::~PageFixture()
{
    // The server is stopped first, then the global pointers are cleared, before the mapper, logger
    // and other objects they point to are freed.
    m_server.reset();
    ::logger = nullptr;
    ::sessionStore = nullptr;
    ::staticFileController = nullptr;
    ::templateCache = nullptr;
    ::webCache = nullptr;
    ::problemCache = nullptr;
    ::loginThrottle = nullptr;
    m_mapper.reset();
    m_logger.reset();
    // Guarded because start can fail before createDatabase adds the connection. The database is
    // closed before its connection is removed.
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

// Each step returns false with m_error set, and the || chain stops at the first failing step, so
// later steps never run.
bool PageFixture::start(const JudgeStore& store, const QVariantMap& config)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary directory");
        return false;
    }
    if (!writeJudgeStore(store) || !createDatabase() || !writeConfig(config))
        return false;

    // What start-up does with the judge settings.
    judgeSettings.load();
    // Copies the loaded settings into the variables start-up sets. Their values come from the
    // store that writeJudgeStore has just written.
    adminName = judgeSettings.admin().toUtf8();
    databaseName = judgeSettings.database();
    matchMode = judgeSettings.matchMode();
    intervalSeconds = judgeSettings.intervalSecond();
    // The tests change the data between two requests of one page and expect
    // the second to show it: shared results ask about changes every time.
    DatabaseOptions options;
    options.resultsMaxAgeMs = 0;
    JudgeDatabase::instance().initialize(QString::fromUtf8(databaseName), options);
    // As start-up does: the tables the pages add, and the matches in the
    // database. The tests change the match between two requests: the clock
    // reads it every time.
    if (!JudgeDatabase::instance().ensureWebTables()) {
        m_error = QStringLiteral("cannot add the web tables to the judge database");
        return false;
    }
    MatchClock::instance().setStore(std::make_unique<DatabaseMatchStore>());
    MatchClock::instance().setRefreshInterval(0);
    resetMatchState();

    createServerObjects();
    QVariantMap listener;
    // Keys such as "listener/port" go to the TestServer as "port". writeConfig skips them, so they
    // never reach config.ini.
    for (auto it = config.cbegin(); it != config.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("listener/")))
            listener.insert(it.key().mid(int(qstrlen("listener/"))), it.value());
    }
    // The mapper made in createServerObjects must exist here. A server that is not listening fails
    // start.
    m_server.reset(new TestServer(m_mapper.data(), listener));
    if (!m_server->isListening()) {
        m_error = QStringLiteral("the test server does not listen");
        return false;
    }
    return true;
}

bool PageFixture::writeJudgeStore(const JudgeStore& store)
{
    // The judging program's store must never be the real user's one.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath("judgestore"));
    // The path is redirected on the line above, so this user-scope store is created under the
    // fixture's judgestore folder. That is the folder judgeStoreFolder reports.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Plumex", "OrvakOJ");
    settings.beginGroup("General");
    settings.setValue("admin", store.admin);
    // This is the same judge.db file that createDatabase opens.
    settings.setValue("database", m_dir.filePath("judge.db"));
    settings.setValue("match_mode", store.matchMode);
    settings.setValue("interval_second", store.intervalSeconds);
    settings.endGroup();
    settings.beginGroup("Compiler");
    // Compilers are written as indexed entries: "0/name" = "GNU C", "1/name" = "GNU C++", and so
    // on, with size giving the count.
    settings.setValue("size", store.compilers.size());
    settings.setValue("valid", store.valid);
    for (int i = 0; i < store.compilers.size(); ++i)
        settings.setValue(QStringLiteral("%1/name").arg(i), store.compilers.at(i));
    settings.endGroup();
    // sync writes the file now, so the status check below catches a failed write.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        m_error = QStringLiteral("cannot write the judge settings store");
        return false;
    }
    return true;
}

bool PageFixture::createDatabase()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_dir.filePath("judge.db"));
    if (!db.open()) {
        m_error = db.lastError().text();
        return false;
    }
    // Stops at the first failing statement. exec has already put that statement and the driver
    // error into m_error.
    for (const char* statement : kSchema) {
        if (!exec(QString::fromLatin1(statement)))
            return false;
    }
    return true;
}

bool PageFixture::writeConfig(const QVariantMap& extra)
{
    const QString configFile = m_dir.filePath("config.ini");
    // A mkpath failure is not checked here. It shows up as the failed open of hello.txt below.
    QDir(m_dir.path()).mkpath("docroot");
    QFile hello(m_dir.filePath("docroot/hello.txt"));
    if (!hello.open(QIODevice::WriteOnly) || hello.write("static hello") < 0) {
        m_error = QStringLiteral("cannot write the document root");
        return false;
    }
    hello.close();

    QSettings config(configFile, QSettings::IniFormat);
    // Sessions expire after 3600000 ms, one hour. Templates are cached for 60000 ms.
    config.setValue("sessions/expirationTime", 3600000);
    config.setValue("templates/path", QStringLiteral(TEST_SOURCE_DIR "/templates"));
    config.setValue("templates/suffix", ".tpl");
    config.setValue("templates/encoding", "UTF-8");
    config.setValue("templates/cacheTime", 60000);
    config.setValue("files/path", m_dir.filePath("docroot"));
    config.setValue("logging/fileName", m_dir.filePath("judgeweb.log"));
    config.setValue("logging/minLevel", "DEBUG");
    config.setValue("logging/msgFormat", "{type}|{currentUser}|{msg}");
    // Extra keys are written after the defaults, so a key such as "templates/cacheTime" overrides
    // the default value.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) {
        if (!it.key().startsWith(QLatin1String("listener/")))
            config.setValue(it.key(), it.value());
    }
    config.sync();
    if (config.status() != QSettings::NoError) {
        m_error = QStringLiteral("cannot write config.ini");
        return false;
    }

    // Each object reads config.ini after the sync above and is scoped to one group. The fixture
    // owns them through the scoped pointers, which keep them alive while the server objects built
    // from them exist. A group with no keys given, such as login, reads as empty.
    auto group = [&](const char* name) {
        auto* s = new QSettings(configFile, QSettings::IniFormat);
        s->beginGroup(QString::fromLatin1(name));
        return s;
    };
    m_sessionSettings.reset(group("sessions"));
    m_templateSettings.reset(group("templates"));
    m_fileSettings.reset(group("files"));
    m_logSettings.reset(group("logging"));
    m_loginSettings.reset(group("login"));
    m_contestSettings.reset(group("contest"));
    return true;
}

void PageFixture::createServerObjects()
{
    // Each object is built from its settings group and then published through its global pointer.
    // The RequestMapper is made only after all of them.
    m_logger.reset(new tarnvik::FileLogger(m_logSettings.data(), 0));
    ::logger = m_logger.data();
    m_sessions.reset(new tarnvik::HttpSessionStore(m_sessionSettings.data()));
    ::sessionStore = m_sessions.data();
    m_files.reset(new tarnvik::StaticFileController(m_fileSettings.data()));
    ::staticFileController = m_files.data();
    m_templates.reset(new tarnvik::TemplateCache(m_templateSettings.data()));
    ::templateCache = m_templates.data();
    // One manual clock, starting at the real current time, drives both the web cache and the
    // problem cache. It moves only when advanceWebCacheClock is called.
    m_webCacheClock = std::make_unique<ManualClock>(QDateTime::currentMSecsSinceEpoch());
    m_webCache.reset(new WebCache);
    m_webCache->setClock(m_webCacheClock->clock());
    ::webCache = m_webCache.data();
    m_problemCache = std::make_unique<ProblemCache>();
    m_problemCache->setClock(m_webCacheClock->clock());
    ::problemCache = m_problemCache.get();
    m_loginThrottle = std::make_unique<LoginThrottle>(m_loginSettings.data());
    ::loginThrottle = m_loginThrottle.get();
    loadContestRules(m_contestSettings.data());
    m_mapper.reset(new RequestMapper);
}

void PageFixture::advanceWebCacheClock(qint64 ms)
{
    m_webCacheClock->advance(ms);
}

void PageFixture::installLogger()
{
    m_logger->installAsMessageHandler();
}

quint16 PageFixture::port() const
{
    // Returns 0 until start has created the server.
    return m_server ? m_server->port() : 0;
}

// Binds are positional, applied in list order. On failure, m_error holds the SQL text followed by
// the driver's error.
bool PageFixture::exec(const QString& sql, const QVariantList& binds)
{
    QSqlQuery query(QSqlDatabase::database(m_connection));
    if (!query.prepare(sql)) {
        m_error = sql + ": " + query.lastError().text();
        return false;
    }
    for (const QVariant& v : binds)
        query.addBindValue(v);
    if (!query.exec()) {
        m_error = sql + ": " + query.lastError().text();
        return false;
    }
    return true;
}

// Returns an invalid QVariant if the query fails or yields no row. Unlike exec, it leaves m_error
// unchanged.
QVariant PageFixture::queryValue(const QString& sql, const QVariantList& binds)
{
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(sql);
    for (const QVariant& v : binds)
        query.addBindValue(v);
    if (!query.exec() || !query.next())
        return QVariant();
    return query.value(0);
}

bool PageFixture::clearData()
{
    // Stops at the first failing delete. Clearing sqlite_sequence restarts the autoincrement ids,
    // so the next user or solution gets id 1 again.
    return exec("delete from users") && exec("delete from problem") && exec("delete from solution")
           && exec("delete from match") && exec("delete from sqlite_sequence");
}

bool PageFixture::addProblem(const ProblemRow& r)
{
    // The twelve binds follow the table's column order, and the data column is set to NULL.
    return exec("insert into problem values (?,?,?,?,?,?,?,?,?,?,?,?,NULL)",
                {r.id, r.title, r.desc, r.input, r.output, r.sampleInput, r.sampleOutput, r.tips,
                 r.memoryLimit, r.timeLimit, r.accepted, r.submitted});
}

int PageFixture::addSubmission(const SubmissionRow& r)
{
    // An empty submitTime becomes the current local time, in the "yyyy-MM-dd hh:mm:ss" form that
    // localTime produces.
    const QString time =
        r.submitTime.isEmpty() ? localTime(QDateTime::currentDateTime()) : r.submitTime;
    if (!exec("insert into solution (code,uid,pid,lang,result,ip,submitime,score,time,memory)"
              " values (?,?,?,?,?,?,?,?,?,?)",
              {r.code, r.user, r.problem, r.lang, r.result, QStringLiteral("127.0.0.1"), time,
               r.score, r.time, r.memory}))
        return -1;
    // Returns the newest solution id, for example 1 after clearData, or -1 if the insert failed.
    return queryValue("select max(id) from solution").toInt();
}

bool PageFixture::addResultPageData()
{
    ProblemRow first;
    first.id = 1001;
    first.title = QStringLiteral("A+B");
    ProblemRow second;
    second.id = 1002;
    second.title = QStringLiteral("两数之差");
    // The users.user column is unique, so calling this a second time without clearing fails at the
    // first addUser.
    return addUser(QStringLiteral("admin"), "pw") && addUser(QStringLiteral("alice"), "pw")
           && addProblem(first) && addProblem(second);
}

PageValues PageFixture::htmlPageAs(const QByteArray& pathAndQuery, const QByteArray& user)
{
    // A new client starts with no cookies. Logging in uses "pw", the password addResultPageData
    // gives its users.
    PageClient client(port());
    if (!user.isEmpty() && !client.login(user, "pw"))
        return PageValues();
    const PageReply reply = client.get(pathAndQuery);
    // The content type must match this exact string, or the method returns empty values.
    if (reply.status != 200 || reply.header("content-type") != "text/html; charset=UTF-8")
        return PageValues();
    return reply.values();
}

bool PageFixture::addUser(const QString& user, const QByteArray& password)
{
    // Hashes at cost 1. An empty hash counts as failure, and nothing is inserted.
    const QByteArray stored = PasswordHash::hashAtCost(password, 1);
    return !stored.isEmpty()
           && exec("insert into users (user, pass, ip) values (?,?,?)",
                   {user, QString::fromLatin1(stored), QStringLiteral("127.0.0.1")});
}

bool PageFixture::addOldStyleUser(const QString& user, const QByteArray& password)
{
    const QByteArray digest = QCryptographicHash::hash(password, QCryptographicHash::Md5).toHex();
    return exec("insert into users (user, pass, ip) values (?,?,?)",
                {user, QString::fromLatin1(digest), QStringLiteral("127.0.0.1")});
}

bool PageFixture::setMatchOrder(const QString& order)
{
    // Deleting first leaves exactly one row in match, holding the given order.
    return exec("delete from match") && exec("insert into match (orderid) values (?)", {order});
}

void PageFixture::resetMatchState()
{
    // Clears the stored match records, then the clock's own state. Any exec error only lands in
    // m_error.
    exec(QStringLiteral("delete from match_records"));
    MatchClock::instance().reset();
}

bool PageFixture::startMatch(qint64 startMs, qint64 endMs, qint64 freezeMs)
{
    MatchClock& clock = MatchClock::instance();
    // A startMs of 0 means the match starts at the clock's current time.
    return clock.start(startMs ? startMs : clock.now(), endMs, freezeMs);
}

bool PageFixture::endMatch()
{
    return MatchClock::instance().end();
}

bool PageFixture::addJudgeTables()
{
    QString error;
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    // The judge tables are added through the fixture's connection, to the same judge.db.
    if (!JudgeSchema::ensureJudgeTables(db, &error)) {
        m_error = error;
        return false;
    }
    return true;
}

QString PageFixture::logText() const
{
    // Returns an empty string when the log file does not exist yet.
    QFile file(m_dir.filePath("judgeweb.log"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QString PageFixture::localTime(const QDateTime& t)
{
    return t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}
