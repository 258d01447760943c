/*
 * Sets up a throwaway judge for tests: a temporary directory holding a SQLite judge database, an
 * INI settings file and a cache directory, and the judged program run against them. The
 * constructor builds the database first, then writes the settings. Tests then add problems and
 * submissions through the open connection. They run or start judged with environment() and
 * "--cache" appended, and read back rows, messages and the result_log rows filled by a trigger.
 * Each failing step leaves its text in m_error. Changes to match mode, workers or compilers reach
 * disk only when writeSettings is called again, so call it before judged starts.
 */
#include "judgedfixture.h"

#include "judgeschema.h"
#include "sandbox.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

namespace {

// Gives each fixture its own Qt SQL connection name, because addDatabase with a name already in
// use replaces that connection; the second fixture in a process is "judgedfixture-2".
int connectionCounter = 0;

// Copies the values as given, with no checks, so an odd type such as 7 reaches the settings
// unchanged.
CompilerInfo compiler(int type, const QString& name, const QString& location,
                      const QString& extension, const QString& arguments)
{
    CompilerInfo info;
    info.type = type;
    info.name = name;
    info.location = location;
    info.sourceExtension = extension;
    info.arguments = arguments;
    return info;
}

} // namespace

// m_offered holds indices into m_compilers as strings. It leaves out 3 (Pascal) and keeps 4 (type
// 7), which match the header's NotOffered and UnknownType.
JudgedFixture::JudgedFixture()
    : m_connectionName(QStringLiteral("judgedfixture-%1").arg(++connectionCounter)),
      m_compilers(standardCompilers()),
      m_offered(
          {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")})
{
    // m_valid stays false here, and neither the database nor the settings exist.
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary directory");
        return;
    }
    // A judge running as root shows the cache to an unprivileged sandbox
    // user, who must be able to pass through this directory.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                            | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup
                                            | QFile::ExeGroup);
    // For a look at what a failing test left behind.
    if (qEnvironmentVariableIsSet("JUDGED_TEST_KEEP")) {
        // The directory outlives the fixture so that its database, settings and judged.log can be
        // inspected.
        m_dir.setAutoRemove(false);
        qInfo("keeping %s", qPrintable(m_dir.path()));
    }
    // config is the directory environment() gives judged as XDG_CONFIG_HOME.
    QDir(m_dir.path()).mkpath(QStringLiteral("config"));
    // The && skips writing the settings when the database fails, so m_valid is true only when both
    // succeed.
    m_valid = createDatabase() && writeSettings();
}

JudgedFixture::~JudgedFixture()
{
    // The connection is closed and the last handle dropped before removeDatabase, which Qt
    // expects. The handle is invalid only when the temporary directory failed and addDatabase
    // never ran.
    if (m_database.isValid()) {
        m_database.close();
        m_database = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

QString JudgedFixture::databasePath() const
{
    return m_dir.filePath(QStringLiteral("judge.db"));
}

QString JudgedFixture::cacheDir() const
{
    return m_dir.filePath(QStringLiteral("cache"));
}

// Each compiler's position in this list is its language number: C 0, C++ 1 and Python 3 2, as in
// the Language enum. The {output} and {source} placeholders are stored literally.
QList<CompilerInfo> JudgedFixture::standardCompilers()
{
    return {
        compiler(0, QStringLiteral("C"), QStringLiteral("/usr/bin/gcc"), QStringLiteral("c"),
                 QStringLiteral("-DONLINE_JUDGE -O2 -std=gnu11 -o {output} {source} -lm")),
        compiler(0, QStringLiteral("C++"), QStringLiteral("/usr/bin/g++"), QStringLiteral("cpp"),
                 QStringLiteral("-DONLINE_JUDGE -O2 -std=gnu++17 -o {output} {source}")),
        compiler(1, QStringLiteral("Python 3"), QStringLiteral("/usr/bin/python3"),
                 QStringLiteral("py"), QStringLiteral("{source}")),
        compiler(0, QStringLiteral("Pascal"), QStringLiteral("/usr/bin/fpc"), QStringLiteral("pas"),
                 QStringLiteral("-o{output} {source}")),
        compiler(7, QStringLiteral("Mystery"), QStringLiteral("/usr/bin/true"),
                 QStringLiteral("txt"), QString()),
    };
}

// Only the members change; call writeSettings afterwards.
void JudgedFixture::setCompilers(const QList<CompilerInfo>& compilers, const QStringList& valid)
{
    m_compilers = compilers;
    m_offered = valid;
}

bool JudgedFixture::writeSettings()
{
    // This is where QSettings keeps organisation "Plumex", application "OrvakOJ" in INI form when
    // XDG_CONFIG_HOME points at config.
    const QString file = m_dir.filePath(QStringLiteral("config/Plumex/OrvakOJ.conf"));
    // Removing the file first keeps keys from an earlier call from surviving, such as entries
    // "3/name" and "4/name" after a switch to a three-compiler list.
    QFile::remove(file);
    QSettings store(file, QSettings::IniFormat);
    store.beginGroup(QStringLiteral("General"));
    store.setValue(QStringLiteral("admin"), QStringLiteral("admin"));
    store.setValue(QStringLiteral("database"), databasePath());
    store.setValue(QStringLiteral("match_mode"), m_matchMode);
    store.setValue(QStringLiteral("max_judging_threads"), m_workers);
    store.endGroup();
    store.beginGroup(QStringLiteral("Compiler"));
    store.setValue(QStringLiteral("size"), m_compilers.size());
    store.setValue(QStringLiteral("valid"), m_offered);
    for (int i = 0; i < m_compilers.size(); ++i) {
        const CompilerInfo& c = m_compilers.at(i);
        store.setValue(QStringLiteral("%1/name").arg(i), c.name);
        store.setValue(QStringLiteral("%1/location").arg(i), c.location);
        store.setValue(QStringLiteral("%1/sourceExtension").arg(i), c.sourceExtension);
        store.setValue(QStringLiteral("%1/arguments").arg(i), c.arguments);
        store.setValue(QStringLiteral("%1/type").arg(i), c.type);
    }
    store.endGroup();
    // sync flushes to disk before the status check, so write errors show in status().
    store.sync();
    return store.status() == QSettings::NoError;
}

bool JudgedFixture::createDatabase()
{
    // The 10 s busy timeout lets this process and judged share the file, waiting on each other's
    // locks instead of failing at once.
    m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_database.setDatabaseName(databasePath());
    m_database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    // JudgeSchema::create reports its own failure through m_error. A failed open leaves m_error as
    // it was.
    if (!m_database.open() || !JudgeSchema::create(m_database, &m_error))
        return false;
    QSqlQuery query(m_database);
    // result_log belongs only to the fixture. The trigger adds a row each time an update sets
    // result, even to the same value, and seq keeps the order in which the rows were written.
    const bool ok =
        query.exec(QStringLiteral("create table result_log (seq integer primary key"
                                  " autoincrement, solution integer, result integer)"))
        && query.exec(QStringLiteral("create trigger log_result after update of result on solution"
                                     " begin insert into result_log (solution, result)"
                                     " values (new.id, new.result); end"));
    if (!ok)
        m_error = query.lastError().text();
    return ok;
}

bool JudgedFixture::addProblem(int id, const TestDataWriter& data, int timeLimitMs,
                               int memoryLimitMB)
{
    QByteArray blob;
    // The writer serialises the test data into blob and reports its own failures in m_error.
    if (!data.write(&blob, &m_error))
        return false;
    return addProblemBlob(id, blob, timeLimitMs, memoryLimitMB);
}

bool JudgedFixture::addProblemBlob(int id, const QByteArray& blob, int timeLimitMs,
                                   int memoryLimitMB)
{
    QSqlQuery query(m_database);
    // desc is quoted because it is an SQL keyword. The text columns are left empty and the
    // counters start at zero.
    query.prepare(QStringLiteral("insert into problem (id, title, \"desc\", input, output,"
                                 " sampleinput, sampleoutput, tips, memorylimit, timelimit,"
                                 " accepted, submitted, data) values (:id, :title, '', '', '',"
                                 " '', '', '', :memory, :time, 0, 0, :data)"));
    query.bindValue(QStringLiteral(":id"), id);
    query.bindValue(QStringLiteral(":title"), QStringLiteral("Problem %1").arg(id));
    query.bindValue(QStringLiteral(":memory"), memoryLimitMB);
    query.bindValue(QStringLiteral(":time"), timeLimitMs);
    query.bindValue(QStringLiteral(":data"), blob);
    if (!query.exec()) {
        m_error = query.lastError().text();
        return false;
    }
    return true;
}

TestDataWriter JudgedFixture::aPlusB()
{
    TestDataWriter data;
    data.addTest({QStringLiteral("1"), 1, true}, "1 2\n", "3\n");
    data.addTest({QStringLiteral("2"), 1, false}, "-5 5\n", "0\n");
    // The expected 2000000000 is above the 32-bit int maximum, 2147483647, only when summed as
    // signed wrap? No: the sum fits, but each input of 10^9 doubled still fits; this test keeps
    // sums near the int limit.
    data.addTest({QStringLiteral("3"), 1, false}, "1000000000 1000000000\n", "2000000000\n");
    return data;
}

qint64 JudgedFixture::submit(const QString& code, int problem, int language, const QString& user)
{
    QSqlQuery query(m_database);
    // The new row starts with result 0, and the address is always loopback.
    query.prepare(QStringLiteral("insert into solution (code,uid,pid,lang,result,ip)"
                                 " values(:code,:uid,:pid,:lang,0,:ip);"));
    query.bindValue(QStringLiteral(":code"), code);
    query.bindValue(QStringLiteral(":uid"), user);
    query.bindValue(QStringLiteral(":pid"), problem);
    query.bindValue(QStringLiteral(":lang"), language);
    query.bindValue(QStringLiteral(":ip"), QStringLiteral("127.0.0.1"));
    if (!query.exec()) {
        m_error = query.lastError().text();
        // 0 means failure, which works because SQLite rowids in a new table start at 1.
        return 0;
    }
    return query.lastInsertId().toLongLong();
}

QString JudgedFixture::judgedPath()
{
    return QStringLiteral(TEST_BINARY_DIR "/bin/judged");
}

bool JudgedFixture::sandboxed()
{
    // Asked once: it sets a sandbox up and down. judged finds the tools
    // beside itself; this process is elsewhere and names them.
    static const bool available = [] {
        SandboxTools tools;
        tools.runnerPath = QStringLiteral(TEST_BINARY_DIR "/bin/progrun");
        tools.agentPath = QStringLiteral(TEST_BINARY_DIR "/bin/sandboxagent");
        QString why;
        const bool ok = Sandbox::isolationAvailable(&why, tools);
        if (!ok)
            qWarning("no isolation here: %s", qPrintable(why));
        return ok;
    }();
    return available;
}

QStringList JudgedFixture::sandboxArguments()
{
    // The list is empty when isolation works, so judged uses its sandbox.
    if (sandboxed())
        return {};
    return {QStringLiteral("--no-sandbox")};
}

QProcessEnvironment JudgedFixture::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only XDG_CONFIG_HOME differs from the test's own environment, pointing judged's settings
    // lookup at the fixture's file.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    return environment;
}

QStringList JudgedFixture::withCache(const QStringList& arguments) const
{
    return arguments + QStringList{QStringLiteral("--cache"), cacheDir()};
}

JudgedFixture::Run JudgedFixture::runJudged(const QStringList& arguments, int timeoutMs)
{
    Run run;
    QProcess process;
    process.setProcessEnvironment(environment());
    // stdout is discarded, and stderr stays in memory on its own channel until read after exit.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(judgedPath(), withCache(arguments));
    // The default timeout is 180000 ms. If start fails, finished is false, and kill plus
    // waitForFinished then return without a process to end.
    run.finished = process.waitForStarted() && process.waitForFinished(timeoutMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    // A crash or a kill gives -1, since exitCode() means nothing after an abnormal exit.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.standardError = process.readAllStandardError();
    return run;
}

std::unique_ptr<QProcess> JudgedFixture::startJudged(const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment());
    process->setStandardOutputFile(QProcess::nullDevice());
    // Appending lets several runs in one fixture share judged.log. The caller owns the returned
    // process; nullptr means it never started.
    process->setStandardErrorFile(m_dir.filePath(QStringLiteral("judged.log")), QIODevice::Append);
    process->start(judgedPath(), withCache(arguments));
    if (!process->waitForStarted())
        return nullptr;
    return process;
}

JudgedFixture::Row JudgedFixture::row(qint64 id)
{
    // Fields stay -1 when the query fails or finds no such submission, so a missing row differs
    // from a stored 0.
    Row row;
    QSqlQuery query(m_database);
    query.prepare(
        QStringLiteral("select result, score, time, memory from solution where id = :id"));
    query.bindValue(QStringLiteral(":id"), id);
    if (query.exec() && query.next()) {
        row.result = query.value(0).toInt();
        row.score = query.value(1).toInt();
        row.timeMs = query.value(2).toInt();
        row.memory = query.value(3).toLongLong();
    }
    return row;
}

QVariant JudgedFixture::scalar(const QString& sql, const QVariantList& values)
{
    QSqlQuery query(m_database);
    query.prepare(sql);
    // The values bind positionally to "?" placeholders, in order.
    for (const QVariant& value : values)
        query.addBindValue(value);
    // Either a failed query or an empty result gives an invalid QVariant. With no row, lastError
    // is empty and so is m_error.
    if (!query.exec() || !query.next()) {
        m_error = query.lastError().text();
        return QVariant();
    }
    return query.value(0);
}

bool JudgedFixture::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery query(m_database);
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        m_error = query.lastError().text();
        return false;
    }
    return true;
}

int JudgedFixture::count(const QString& sql, const QVariantList& values)
{
    // An invalid QVariant converts to 0, so a failed query and a zero count read the same.
    return scalar(sql, values).toInt();
}

QString JudgedFixture::message(qint64 id)
{
    // Only the first matching message is returned; with none, the result is an empty string.
    return scalar(QStringLiteral("select message from judge_messages where solution = ?"), {id})
        .toString();
}

QList<int> JudgedFixture::resultLog(qint64 id)
{
    QList<int> results;
    QSqlQuery query(m_database);
    query.prepare(
        QStringLiteral("select result from result_log where solution = :id order by seq"));
    query.bindValue(QStringLiteral(":id"), id);
    // A failed query gives an empty list and leaves m_error as it was.
    if (query.exec()) {
        while (query.next())
            results.append(query.value(0).toInt());
    }
    return results;
}

bool JudgedFixture::waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is checked before the deadline, so it runs at least once even with timeoutMs
    // 0. With 1000 ms and 20 ms sleeps, it is checked about 50 times.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}
