/*
 * Runs a throwaway PostgreSQL server for one test program. start() checks that the binaries and
 * the QPSQL driver exist and clears folders left by dead test programs. It then makes a private
 * folder, runs initdb, launches postgres on a probed loopback port and creates the login role over
 * an admin connection. Every step records its reason through fail() and returns false, so the &&
 * chain in start() stops at the first failure; start() then tears down what was built, keeps the
 * reason and sets m_failed so that later calls fail at once. m_serverPid doubles as the running
 * flag, and stop() resets the folder, port, counter and version but neither m_failed nor
 * m_failure.
 */
#include "postgrescluster.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The superuser that initdb creates with -U; createTestRole() and runAdmin() act as it.
const QString adminRole = QStringLiteral("cluster_admin");
// Each cluster folder starts with this and the test program's pid, which removeAbandonedFolders()
// reads back to decide whether the owning program still runs.
const QString folderPrefix = QStringLiteral("orvak-pg-");
// Both the address the server listens on and the host in every PostgresConnection this code hands
// out.
const QString loopback = QStringLiteral("127.0.0.1");
// Tries of a new port when another program took the one chosen between
// looking and binding.
constexpr int startAttempts = 5;
// Generous: other builds may share the processors.
constexpr int initdbTimeoutMs = 180000;
// Upper bound for the server to report ready, checked between 5 ms waits in waitUntilReady().
constexpr int readyTimeoutMs = 120000;
// Grace for the fast shutdown in stopServer() and for reaping a killed initdb; the later stop
// signals get 10 s each.
constexpr int stopTimeoutMs = 60000;

// The data directory passed to initdb and postgres as -D; initdb creates it, not prepareFolder().
QString dataFolder(const QString& folder)
{
    return folder + QStringLiteral("/data");
}

// The Unix socket directory (-k), made by prepareFolder() with mode 0700.
QString socketFolder(const QString& folder)
{
    return folder + QStringLiteral("/socket");
}

// The newest Debian installation: /usr/lib/postgresql/<major>/bin.
QString newestBinDirectory()
{
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    int newest = -1;
    QString found;
    // Folder names that are not plain integers are skipped. Among numeric ones the highest with an
    // executable initdb wins: with 13 and 16 both present, the result is .../16/bin. Returns empty
    // when none qualify, which start() reports as not installed.
    for (const QString& major : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const int version = major.toInt(&isNumber);
        const QString bin = root.filePath(major + QStringLiteral("/bin"));
        if (isNumber && version > newest
            && QFileInfo(bin + QStringLiteral("/initdb")).isExecutable()) {
            newest = version;
            found = bin;
        }
    }
    return found;
}

// A port nobody listens on right now; another program may take it before
// the server binds it, which start() notices and answers with a new one.
int freeLoopbackPort()
{
    // Binding port 0 lets the kernel pick an unused port, and getsockname() reads which one. The
    // socket is closed before returning, which opens the gap that startServer() retries around.
    // Any failure yields 0, which startServer() treats as having no port at all.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

bool processExists(pid_t pid)
{
    // Signal 0 only probes. Success, or EPERM (the process exists but belongs to another user),
    // both mean the pid is alive.
    return kill(pid, 0) == 0 || errno == EPERM;
}

// A server's processes keep their data folder as working directory, so a
// folder no process works in is no server's any more.
bool anyProcessWorksIn(const QString& folder)
{
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The prefix check with a trailing slash keeps a folder ending in -ab from matching one
        // ending in -abc.
        const QString cwd = QFile::symLinkTarget(proc.filePath(entry + QStringLiteral("/cwd")));
        if (cwd == folder || cwd.startsWith(folder + QLatin1Char('/')))
            return true;
    }
    return false;
}

// Folders of test programs that died without stopping their cluster
// (their servers followed them): "orvak-pg-<pid>-XXXXXX" whose program is
// gone.
void removeAbandonedFolders()
{
    // Captures the pid part: orvak-pg-4711-Xy12Zq yields 4711.
    static const QRegularExpression name(QStringLiteral("^%1(\\d+)-").arg(folderPrefix));
    const QDir temp(QDir::tempPath());
    for (const QString& entry : temp.entryList({folderPrefix + QLatin1Char('*')}, QDir::Dirs)) {
        const QRegularExpressionMatch match = name.match(entry);
        const QString path = temp.filePath(entry);
        // Both checks must agree before deleting. A pid reused by another program keeps the
        // folder, and so does a server still working in its data folder after its test program is
        // gone.
        if (match.hasMatch() && !processExists(pid_t(match.captured(1).toLongLong()))
            && !anyProcessWorksIn(path))
            QDir(path).removeRecursively();
    }
}

// The last lines of a log, for a message that says what went wrong.
QString logTail(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Keeps the last 12 lines; a 5-line log comes back whole because qMax clamps the start at 0. A
    // missing or unreadable log gives an empty string, so the messages that use it just end after
    // their colon.
    const QStringList lines = QString::fromUtf8(file.readAll()).trimmed().split(QLatin1Char('\n'));
    return lines.mid(qMax(0, lines.size() - 12)).join(QLatin1Char('\n'));
}

// Line 8 of postmaster.pid is the server's state; "ready" once it accepts
// connections. Line 1 is the server's pid.
bool serverIsReady(const QString& data, pid_t pid)
{
    QFile file(data + QStringLiteral("/postmaster.pid"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    return lines.size() >= 8 && lines.at(0).trimmed().toLongLong() == pid
           && lines.at(7).trimmed() == "ready";
}

// Created on first use by shared(); stopSharedCluster() deletes it, which stops the server through
// the destructor.
PostgresCluster* sharedCluster = nullptr;

void stopSharedCluster()
{
    delete sharedCluster;
    sharedCluster = nullptr;
}

} // namespace

QString PostgresConnection::uri() const
{
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host).arg(port).arg(database);
}

QSqlDatabase PostgresConnection::addConnection(const QString& connectionName) const
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(host);
    db.setPort(port);
    db.setDatabaseName(database);
    db.setUserName(user);
    // Bounds each open() so that a stalled server fails the test instead of hanging it.
    db.setConnectOptions(QStringLiteral("connect_timeout=30"));
    return db;
}

// An empty argument is resolved once here; start() reports an empty result rather than searching
// again.
PostgresCluster::PostgresCluster(const QString& binDirectory)
    : m_binDirectory(binDirectory.isEmpty() ? newestBinDirectory() : binDirectory)
{
}

PostgresCluster::~PostgresCluster()
{
    // Same teardown as an explicit stop(); on a cluster that never started it only clears state
    // that is already empty.
    stop();
}

PostgresCluster& PostgresCluster::shared()
{
    if (!sharedCluster) {
        sharedCluster = new PostgresCluster;
        // Registered only on first creation; the routine runs when the QCoreApplication is
        // destroyed, so the server ends before a normal exit.
        qAddPostRoutine(stopSharedCluster);
    }
    return *sharedCluster;
}

bool PostgresCluster::mustRun()
{
    const QByteArray ci = qgetenv("CI");
    // Any non-empty value other than false and 0 counts: CI=true or CI=1 does, CI=0 does not.
    return !ci.isEmpty() && ci != "false" && ci != "0";
}

QString PostgresCluster::testRole()
{
    return QStringLiteral("judge");
}

bool PostgresCluster::fail(const QString& why)
{
    // The latest reason overwrites earlier ones; returning false lets each step end with return
    // fail(...).
    m_failure = why;
    return false;
}

bool PostgresCluster::start()
{
    if (isRunning())
        return true;
    // A failed start is not retried: its folder is already removed, and the kept reason serves
    // every later QSKIP or QFAIL.
    if (m_failed)
        return false;
    const QString initdb = m_binDirectory + QStringLiteral("/initdb");
    const QString postgres = m_binDirectory + QStringLiteral("/postgres");
    bool started = false;
    if (m_binDirectory.isEmpty() || !QFileInfo(initdb).isExecutable()
        || !QFileInfo(postgres).isExecutable()) {
        fail(QStringLiteral("PostgreSQL is not installed: no initdb and postgres in %1 (make deps "
                            "installs Debian's postgresql)")
                 .arg(m_binDirectory.isEmpty() ? QStringLiteral("/usr/lib/postgresql/*/bin")
                                               : m_binDirectory));
    } else if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        fail(QStringLiteral("Qt's QPSQL driver is not installed (make deps installs "
                            "libqt5sql5-psql)"));
    } else {
        removeAbandonedFolders();
        // Each step runs only if the one before succeeded. A failure can leave a folder, a server
        // or an admin connection behind, which the block below removes.
        started = prepareFolder() && initializeData() && startServer() && createTestRole();
    }
    if (!started) {
        // The reason is kept across stop(), which tears down whatever part of the folder, server
        // and connection exists.
        const QString why = m_failure;
        stop();
        m_failure = why;
        m_failed = true;
    }
    return started;
}

bool PostgresCluster::prepareFolder()
{
    QString error;
    // Fills m_account, whose switchUser, uid and gid decide below who owns the folders.
    if (!AccountProcess::serverAccount(&m_account, &error))
        return fail(error);
    // mkdtemp replaces the six X with random characters and creates the folder with mode 0700. The
    // embedded pid is what lets removeAbandonedFolders() recognise the folder later.
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + folderPrefix
                                           + QString::number(getpid()) + QStringLiteral("-XXXXXX"));
    if (!mkdtemp(pattern.data()))
        return fail(QStringLiteral("cannot make a folder in %1: %2")
                        .arg(QDir::tempPath(), QString::fromLocal8Bit(strerror(errno))));
    m_folder = QFile::decodeName(pattern);
    const QByteArray socket = QFile::encodeName(socketFolder(m_folder));
    if (mkdir(socket.constData(), 0700) != 0)
        return fail(QStringLiteral("cannot make %1").arg(socketFolder(m_folder)));
    // The server's account owns its folders; the logs stay the caller's.
    if (m_account.switchUser
        && (chown(pattern.constData(), m_account.uid, m_account.gid) != 0
            || chown(socket.constData(), m_account.uid, m_account.gid) != 0))
        return fail(QStringLiteral("cannot give %1 to the server's account: %2")
                        .arg(m_folder, QString::fromLocal8Bit(strerror(errno))));
    return true;
}

bool PostgresCluster::initializeData()
{
    const QString log = m_folder + QStringLiteral("/initdb.log");
    QString error;
    // -A trust lets every role connect without a password, --no-sync skips flushing the new files,
    // and UTF8 with --locale=C gives the same encoding and collation everywhere. SIGKILL is the
    // signal initdb gets should the test program die, as the server gets SIGQUIT.
    const pid_t pid = AccountProcess::start(
        m_binDirectory + QStringLiteral("/initdb"),
        {QStringLiteral("-D"), dataFolder(m_folder), QStringLiteral("-U"), adminRole,
         QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"),
         QStringLiteral("UTF8"), QStringLiteral("--locale=C"), QStringLiteral("--no-sync")},
        m_account, m_folder, log, SIGKILL, &error);
    if (pid < 0)
        return fail(error);
    int status = 0;
    // On timeout initdb is killed and reaped so it does not linger. The result of the second wait
    // is ignored because the step fails either way.
    if (!AccountProcess::waitForEnd(pid, initdbTimeoutMs, &status)) {
        kill(pid, SIGKILL);
        AccountProcess::waitForEnd(pid, stopTimeoutMs, &status);
        return fail(QStringLiteral("initdb did not finish in %1 s").arg(initdbTimeoutMs / 1000));
    }
    // Both a signal death and a non-zero exit fail, with the log tail as the reason.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return fail(QStringLiteral("initdb failed (%1):\n%2")
                        .arg(AccountProcess::describeStatus(status), logTail(log)));
    return true;
}

bool PostgresCluster::startServer()
{
    const QString log = m_folder + QStringLiteral("/server.log");
    // Only a port taken between freeLoopbackPort() and the server's bind is retried; any other
    // failure ends the loop with the reason waitUntilReady() recorded.
    for (int attempt = 1; attempt <= startAttempts; ++attempt) {
        const int port = freeLoopbackPort();
        if (port == 0)
            return fail(QStringLiteral("no free port on %1").arg(loopback));
        // Durability can be off because stop() deletes the data. logging_collector=off keeps
        // messages in server.log, where logTail() reads them, and lc_messages=C keeps them
        // untranslated so the "Address already in use" check matches.
        const QStringList settings{
            QStringLiteral("listen_addresses=") + loopback,
            QStringLiteral("fsync=off"),
            QStringLiteral("synchronous_commit=off"),
            QStringLiteral("full_page_writes=off"),
            QStringLiteral("lc_messages=C"),
            QStringLiteral("logging_collector=off"),
        };
        QStringList arguments{QStringLiteral("-D"),  dataFolder(m_folder), QStringLiteral("-p"),
                              QString::number(port), QStringLiteral("-k"), socketFolder(m_folder)};
        for (const QString& setting : settings)
            arguments << QStringLiteral("-c") << setting;
        QString error;
        m_serverPid = AccountProcess::start(m_binDirectory + QStringLiteral("/postgres"), arguments,
                                            m_account, m_folder, log, SIGQUIT, &error);
        // Reset to 0 so isRunning() stays false and stopServer() signals nothing.
        if (m_serverPid < 0) {
            m_serverPid = 0;
            return fail(error);
        }
        bool portTaken = false;
        // portTaken is set only when the server ended while starting; a timeout leaves it false
        // and ends the loop.
        if (waitUntilReady(&portTaken)) {
            m_port = port;
            return true;
        }
        if (!portTaken)
            return false;
    }
    // Reached only after startAttempts (5) ports in a row were taken.
    return fail(QStringLiteral("every port tried was taken before the server bound it"));
}

bool PostgresCluster::waitUntilReady(bool* portTaken)
{
    const QString data = dataFolder(m_folder);
    const QString log = m_folder + QStringLiteral("/server.log");
    QElapsedTimer elapsed;
    elapsed.start();
    // Polls postmaster.pid, waiting up to 5 ms on the process between reads, so readiness is
    // noticed shortly after it is written.
    while (!serverIsReady(data, m_serverPid)) {
        int status = 0;
        // Returns as soon as the server ends; otherwise looks again shortly.
        if (AccountProcess::waitForEnd(m_serverPid, 5, &status)) {
            // Zeroed because the process is already reaped, so stop() does not signal a pid that
            // may have been reused.
            m_serverPid = 0;
            const QString tail = logTail(log);
            *portTaken = tail.contains(QLatin1String("Address already in use"));
            return fail(QStringLiteral("the PostgreSQL server ended while starting (%1):\n%2")
                            .arg(AccountProcess::describeStatus(status), tail));
        }
        // On timeout the server is left running; start() then ends it through stop().
        if (elapsed.hasExpired(readyTimeoutMs)) {
            return fail(QStringLiteral("the PostgreSQL server did not accept connections in %1 "
                                       "s:\n%2")
                            .arg(readyTimeoutMs / 1000)
                            .arg(logTail(log)));
        }
    }
    return true;
}

bool PostgresCluster::createTestRole()
{
    // A unique name, so several clusters in one program keep separate admin connections in Qt's
    // connection registry.
    m_adminConnection =
        QStringLiteral("postgres_cluster_") + QUuid::createUuid().toString(QUuid::Id128);
    // The postgres database that initdb creates, reached over TCP as the superuser.
    PostgresConnection admin{loopback, m_port, QStringLiteral("postgres"), adminRole};
    QSqlDatabase db = admin.addConnection(m_adminConnection);
    if (!db.open())
        return fail(
            QStringLiteral("cannot connect to the new server: %1").arg(db.lastError().text()));
    QSqlQuery version(db);
    if (!version.exec(QStringLiteral("show server_version_num")) || !version.next())
        return fail(version.lastError().text());
    // Stored for createDatabase(), which compares it against 150000.
    m_serverVersion = version.value(0).toInt();
    // The role gets login but not superuser, so tests act with ordinary rights on the databases it
    // owns.
    return runAdmin(QStringLiteral("create role %1 login").arg(testRole()));
}

bool PostgresCluster::runAdmin(const QString& sql)
{
    // false: the connection is used as it stands and is not reopened.
    QSqlQuery query(QSqlDatabase::database(m_adminConnection, false));
    if (query.exec(sql))
        return true;
    return fail(QStringLiteral("%1: %2").arg(sql, query.lastError().text()));
}

QString PostgresCluster::createDatabase()
{
    if (!isRunning() && !start())
        return QString();
    // Names run test_1, test_2, and so on. The counter rises even when the create fails, and
    // stop() sets it back to 0.
    const QString name = QStringLiteral("test_%1").arg(++m_databases);
    // template0 takes no connections, so nobody can hold the copy up; a
    // file copy is the quicker way for a small template where nothing is
    // synced (from version 15 on, which can choose).
    const QString strategy =
        m_serverVersion >= 150000 ? QStringLiteral(" strategy file_copy") : QString();
    return runAdmin(QStringLiteral("create database %1 owner %2 template template0%3")
                        .arg(name, testRole(), strategy))
               ? name
               : QString();
}

bool PostgresCluster::dropDatabase(const QString& name)
{
    // The name is spliced into SQL, so only lowercase names that need no quoting pass: test_3
    // does, Test-3 does not.
    static const QRegularExpression identifier(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    if (!isRunning() || !identifier.match(name).hasMatch())
        return fail(QStringLiteral("cannot drop database \"%1\" here").arg(name));
    // Connections still open to it are ended.
    return runAdmin(QStringLiteral("drop database if exists %1 with (force)").arg(name));
}

PostgresConnection PostgresCluster::connection(const QString& database) const
{
    // Tests always connect as the test role, never as the admin.
    return PostgresConnection{loopback, m_port, database, testRole()};
}

void PostgresCluster::closeAdminConnection()
{
    if (m_adminConnection.isEmpty())
        return;
    // Closed before removeDatabase(), so no open connection stays under the name being removed.
    QSqlDatabase::database(m_adminConnection, false).close();
    QSqlDatabase::removeDatabase(m_adminConnection);
    m_adminConnection.clear();
}

void PostgresCluster::stopServer()
{
    if (m_serverPid <= 0)
        return;
    // SIGINT is the fast shutdown: clients are disconnected, the server
    // writes its last checkpoint and ends with every process of its own.
    int status = 0;
    // Cleared first, so the server counts as stopped whatever the signals achieve.
    const pid_t pid = m_serverPid;
    m_serverPid = 0;
    // Escalates from the fast shutdown (60 s) to SIGQUIT and then SIGKILL (10 s each), returning
    // as soon as the process is reaped.
    for (const int signal : {SIGINT, SIGQUIT, SIGKILL}) {
        kill(pid, signal);
        if (AccountProcess::waitForEnd(pid, signal == SIGINT ? stopTimeoutMs : 10000, &status))
            return;
    }
    qWarning("PostgresCluster: server %d did not end", int(pid));
}

void PostgresCluster::stop()
{
    // The admin connection goes first so this object holds no client when the server is signalled;
    // the folder goes last, once the server has stopped writing in it.
    closeAdminConnection();
    stopServer();
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
    m_folder.clear();
    m_port = 0;
    m_databases = 0;
    m_serverVersion = 0;
}
