#ifndef TESTS_CONTROLLER_PAGEFIXTURE_H
#define TESTS_CONTROLLER_PAGEFIXTURE_H

#include <QDateTime>
#include <QScopedPointer>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

#include "pagevalues.h"

class LoginThrottle;
class ManualClock;
class ProblemCache;
class RequestMapper;
class WebCache;
class TestServer;
namespace tarnvik {
class FileLogger;
class HttpSessionStore;
class StaticFileController;
class TemplateCache;
} // namespace tarnvik

// What the judging program's settings store holds for a test process.
struct JudgeStore
{
    QString admin = QStringLiteral("admin");
    int matchMode = 1;
    int intervalSeconds = 20;
    QStringList compilers = {QStringLiteral("GNU C"), QStringLiteral("GNU C++"),
                             QStringLiteral("Java")};
    QStringList valid = {QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("7")};
};

struct ProblemRow
{
    int id = 0;
    QString title;
    QString desc;
    QString input;
    QString output;
    QString sampleInput;
    QString sampleOutput;
    QString tips;
    int memoryLimit = 0;
    int timeLimit = 0;
    int accepted = 0;
    int submitted = 0;
};

struct SubmissionRow
{
    QString user;
    int problem = 0;
    int result = 0;
    int score = 0;
    QString code = QStringLiteral("int main(){}");
    int lang = 0;
    QString submitTime; // "yyyy-MM-dd hh:mm:ss" local time; empty = now
    int time = 0;
    qint64 memory = 0;
};

// Everything start-up would create, made for one test process: a judge
// settings store, a SQLite judge database, sessions, templates from the
// tests' own directory, static files, the web cache and a file logger;
// then the request mapper served on a free loopback port.
class PageFixture
{
public:
    PageFixture();
    ~PageFixture();

    // Call once, from initTestCase; QSettings must not have been used yet.
    // config adds keys of config.ini as "group/key"; the "listener" group
    // goes to the test server.
    bool start(const JudgeStore& store = JudgeStore(), const QVariantMap& config = QVariantMap());
    QString error() const { return m_error; }
    // The folder whose Plumex/OrvakOJ.conf is the judge settings store:
    // XDG_CONFIG_HOME for a judgectl started by a test.
    QString judgeStoreFolder() const { return m_dir.filePath(QStringLiteral("judgestore")); }
    quint16 port() const;
    // The judge database file, for programs the test runs on it.
    QString databasePath() const { return m_dir.filePath(QStringLiteral("judge.db")); }

    // Direct access to the database, as the judging program has it.
    bool exec(const QString& sql, const QVariantList& binds = QVariantList());
    bool clearData();
    bool addProblem(const ProblemRow& row);
    int addSubmission(const SubmissionRow& row);
    // An account as the pages store one (a salted hash, at the cheapest
    // cost: the tests log in often), and one stored the old way (the bare
    // MD5 digest of the password).
    bool addUser(const QString& user, const QByteArray& password);
    bool addOldStyleUser(const QString& user, const QByteArray& password);
    bool setMatchOrder(const QString& order);
    // The accounts and problems the result pages are tested with: "admin"
    // (the administrator) and "alice", both with password "pw", and the
    // problems 1001 "A+B" and 1002 "两数之差".
    bool addResultPageData();
    // An HTML page as one of those users (or, with no name, a visitor)
    // sees it: its values, or none unless the status is 200 and the
    // content type "text/html; charset=UTF-8".
    PageValues htmlPageAs(const QByteArray& pathAndQuery, const QByteArray& user);
    QVariant queryValue(const QString& sql, const QVariantList& binds = QVariantList());

    // Back to a judge database where no match was ever started.
    void resetMatchState();
    // A match as the administrator starts it (at the match clock's now
    // unless startMs is given; endMs and freezeMs 0: none), and its end.
    bool startMatch(qint64 startMs = 0, qint64 endMs = 0, qint64 freezeMs = 0);
    bool endMatch();
    // The judge's own tables (messages, worker heartbeats), as judged
    // creates them.
    bool addJudgeTables();

    // The clock of the web cache and the problem cache: stands still until
    // a test moves it.
    void advanceWebCacheClock(qint64 ms);
    // Routes every message of the process into the fixture's log file.
    void installLogger();
    QString logText() const;
    static QString localTime(const QDateTime& t);

private:
    bool writeJudgeStore(const JudgeStore& store);
    bool createDatabase();
    bool writeConfig(const QVariantMap& config);
    void createServerObjects();

    QTemporaryDir m_dir;
    QString m_error;
    QString m_connection;
    QScopedPointer<QSettings> m_sessionSettings;
    QScopedPointer<QSettings> m_templateSettings;
    QScopedPointer<QSettings> m_fileSettings;
    QScopedPointer<QSettings> m_logSettings;
    QScopedPointer<QSettings> m_loginSettings;
    QScopedPointer<QSettings> m_contestSettings;
    QScopedPointer<tarnvik::HttpSessionStore> m_sessions;
    QScopedPointer<tarnvik::TemplateCache> m_templates;
    QScopedPointer<tarnvik::StaticFileController> m_files;
    QScopedPointer<tarnvik::FileLogger> m_logger;
    std::unique_ptr<ManualClock> m_webCacheClock;
    QScopedPointer<WebCache> m_webCache;
    std::unique_ptr<ProblemCache> m_problemCache;
    std::unique_ptr<LoginThrottle> m_loginThrottle;
    QScopedPointer<RequestMapper> m_mapper;
    std::unique_ptr<TestServer> m_server;
};

#endif // TESTS_CONTROLLER_PAGEFIXTURE_H
