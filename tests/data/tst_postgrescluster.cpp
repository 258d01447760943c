/*
 * Starts a throwaway PostgreSQL cluster through PostgresCluster and checks it from outside:
 * through Qt's SQL driver, through /proc and through a loopback socket. Each test uses databases
 * from the shared member cluster, or from a cluster of its own when it must watch a whole server
 * appear and vanish. One test runs this same program again as a child, which main sends into
 * abandonCluster by setting an environment variable. The child leaves a running server behind for
 * the parent to watch. Connection ties a named Qt connection to one test's scope, so no name stays
 * registered after that test ends.
 */
#include "postgrescluster.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <arpa/inet.h>
#include <csignal>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// The private PostgreSQL server tests start: it runs, Qt's driver reaches
// it, two run side by side, and nothing of it outlives its object, not
// even when the test program dies.
class TestPostgresCluster : public QObject
{
    Q_OBJECT

private slots:
    void driverConnectsAndRowsRoundTrip();
    void serverIsTunedForTests();
    void freshDatabasesAreEmptyAndSeparate();
    void droppingEndsItsConnections();
    void twoClustersAtOnce();
    void nothingLeftBehind();
    void serverFollowsADyingProgram();
    void missingBinariesAreReported();

private:
    // One cluster serves all slots that need a running server; each of them asks it for new
    // databases, so one test's tables never show up in another's.
    PostgresCluster m_cluster;
};

namespace {

// Set only in the child's environment; main checks it before anything else so that the child never
// runs the test slots.
const char abandonVariable[] = "POSTGRES_CLUSTER_ABANDON";

// Opens a connection for the scope of a test and removes it afterwards.
class Connection
{
public:
    // The connection's success is taken once, here; opened() reports this first open and is not
    // updated later.
    Connection(const PostgresConnection& where, const QString& name)
        : m_name(name)
    {
        m_opened = where.addConnection(name).open();
    }
    // Unregisters the name so the next test may reuse it; db() hands out only short-lived copies,
    // so none is held here when this runs.
    ~Connection() { QSqlDatabase::removeDatabase(m_name); }
    bool opened() const { return m_opened; }
    QString error() const { return db().lastError().text(); }
    // Passing false looks the connection up without reopening it, so a connection the server has
    // ended stays closed.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    // Gives the first column of the first row, or an invalid QVariant if the query fails or
    // returns no rows, so a comparison after it fails instead of crashing.
    QVariant scalar(const QString& sql) const
    {
        QSqlQuery query(db());
        return query.exec(sql) && query.next() ? query.value(0) : QVariant();
    }
    bool exec(const QString& sql) const { return QSqlQuery(db()).exec(sql); }

private:
    QString m_name;
    bool m_opened = false;
};

// A zombie has ended too: nobody may reap an orphan where the tests run.
bool processExists(pid_t pid)
{
    // The third field of /proc/<pid>/stat is the state letter; a missing file means the process is
    // gone and reaped.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The command name sits in parentheses and may itself contain ')', so the last one marks its
    // end; the state letter follows after one space, e.g. "123 (postgres) Z ..." gives "Z" at end
    // + 2.
    const int end = line.lastIndexOf(')');
    // With no ')' the line cannot be read, and the process is counted as still there, which makes
    // the waits and checks that follow err toward failing.
    return end < 0 || line.mid(end + 2, 1) != "Z";
}

// Looks for any process whose working directory is the folder or lies below it; a server's helper
// processes would be found this way even when their pid is unknown.
bool anyProcessWorksIn(const QString& folder)
{
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Entries that are not processes, or whose cwd cannot be read, give an empty target and
        // match nothing.
        const QString cwd = QFile::symLinkTarget(proc.filePath(entry + QStringLiteral("/cwd")));
        // The '/' suffix keeps "/tmp/a" from matching a sibling such as "/tmp/ab".
        if (cwd == folder || cwd.startsWith(folder + QLatin1Char('/')))
            return true;
    }
    return false;
}

bool portAccepts(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool accepted = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return accepted;
}

// The child's part of serverFollowsADyingProgram: starts a cluster, says
// where it is, and ends without stopping it, as a crashing test would.
int abandonCluster(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Never deleted, and _exit below skips every destructor, so the cluster's cleanup never runs
    // and the server outlives this process.
    auto* cluster = new PostgresCluster;
    if (!cluster->start()) {
        // Exit code 2 together with the message on stderr lets the parent print the cause through
        // its QVERIFY2.
        fprintf(stderr, "%s\n", qPrintable(cluster->failure()));
        _exit(2);
    }
    // One line, "pid port folder", which serverFollowsADyingProgram splits at spaces into exactly
    // three fields.
    printf("%d %d %s\n", int(cluster->serverPid()), cluster->port(),
           QFile::encodeName(cluster->folder()).constData());
    // _exit does not flush stdio, so without this the parent could read nothing.
    fflush(stdout);
    _exit(0);
}

} // namespace

void TestPostgresCluster::driverConnectsAndRowsRoundTrip()
{
    // Skips unless a PostgreSQL server is available to m_cluster.
    QSKIP_WITHOUT_POSTGRES(m_cluster);
    const QString database = m_cluster.createDatabase();
    QVERIFY2(!database.isEmpty(), qPrintable(m_cluster.failure()));
    // Connecting with the cluster's own connection settings, the session user must be the
    // cluster's test role.
    const Connection connection(m_cluster.connection(database), QStringLiteral("roundtrip"));
    QVERIFY2(connection.opened(), qPrintable(connection.error()));
    QCOMPARE(connection.scalar(QStringLiteral("select current_user")).toString(),
             PostgresCluster::testRole());

    // Covers the value types Qt converts specially: text, binary and 64-bit integers.
    QVERIFY(connection.exec(QStringLiteral(
        "create table rows (id serial primary key, name text, data bytea, big bigint)")));
    // All 256 byte values, including 0 and values above 127, so no byte may be lost or changed in
    // the bytea encoding.
    QByteArray everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte.append(char(i));
    // Non-Latin characters, both quote kinds and an accent, bound as parameters; a quoting or
    // encoding error would show in the comparison below.
    const QString name = QStringLiteral("张三 \"o'k\" é");
    QSqlQuery insert(connection.db());
    QVERIFY(insert.prepare(QStringLiteral("insert into rows (name, data, big) values (?, ?, ?)")));
    insert.addBindValue(name);
    insert.addBindValue(everyByte);
    // 1 << 40 is 1099511627776, too large for 32 bits, so truncation to int would be caught.
    insert.addBindValue(qint64(1) << 40);
    QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));

    QSqlQuery select(connection.db());
    QVERIFY(select.exec(QStringLiteral("select id, name, data, big from rows")));
    QVERIFY(select.next());
    // A serial column in a new table starts at 1.
    QCOMPARE(select.value(0).toInt(), 1);
    QCOMPARE(select.value(1).toString(), name);
    QCOMPARE(select.value(2).toByteArray(), everyByte);
    QCOMPARE(select.value(3).toLongLong(), qint64(1) << 40);
    QVERIFY(!select.next());
}

void TestPostgresCluster::serverIsTunedForTests()
{
    QSKIP_WITHOUT_POSTGRES(m_cluster);
    const QString database = m_cluster.createDatabase();
    const Connection connection(m_cluster.connection(database), QStringLiteral("tuning"));
    QVERIFY2(connection.opened(), qPrintable(connection.error()));
    // These three settings trade durability for speed, which a throwaway test server can afford.
    for (const char* setting : {"fsync", "synchronous_commit", "full_page_writes"})
        QCOMPARE(connection.scalar(QStringLiteral("show ") + setting).toString(),
                 QStringLiteral("off"));
    // The server listens on the IPv4 loopback address only.
    QCOMPARE(connection.scalar(QStringLiteral("show listen_addresses")).toString(),
             QStringLiteral("127.0.0.1"));
    // The socket is in the cluster's folder, not where a system server has its.
    QVERIFY(QFileInfo::exists(
        QStringLiteral("%1/socket/.s.PGSQL.%2").arg(m_cluster.folder()).arg(m_cluster.port())));
    QCOMPARE(connection.scalar(QStringLiteral("show server_encoding")).toString(),
             QStringLiteral("UTF8"));
    // The data directory lives inside the cluster's folder, so removing that folder removes the
    // data too.
    QVERIFY(QFileInfo(m_cluster.folder() + QStringLiteral("/data")).isDir());
    // Not root: PostgreSQL refuses to run as root.
    QVERIFY(QFileInfo(QStringLiteral("/proc/%1").arg(m_cluster.serverPid())).ownerId() != 0);
}

void TestPostgresCluster::freshDatabasesAreEmptyAndSeparate()
{
    QSKIP_WITHOUT_POSTGRES(m_cluster);
    const QString first = m_cluster.createDatabase();
    const QString second = m_cluster.createDatabase();
    // An empty name means createDatabase failed, and failure() explains why.
    QVERIFY2(!first.isEmpty() && !second.isEmpty(), qPrintable(m_cluster.failure()));
    QVERIFY(first != second);
    const Connection one(m_cluster.connection(first), QStringLiteral("first"));
    const Connection two(m_cluster.connection(second), QStringLiteral("second"));
    QVERIFY(one.opened() && two.opened());
    const QString tables = QStringLiteral(
        "select count(*) from information_schema.tables where table_schema='public'");
    // Checked before anything is created: a new database starts with no tables in the public
    // schema.
    QCOMPARE(two.scalar(tables).toInt(), 0);
    QVERIFY(one.exec(QStringLiteral("create table only_in_first (x int)")));
    QCOMPARE(one.scalar(tables).toInt(), 1);
    QCOMPARE(two.scalar(tables).toInt(), 0);
    // The database's owner (datdba) is the test role, not a superuser.
    QCOMPARE(two.scalar(QStringLiteral("select pg_get_userbyid(datdba) from pg_database where "
                                       "datname=current_database()"))
                 .toString(),
             PostgresCluster::testRole());
}

void TestPostgresCluster::droppingEndsItsConnections()
{
    QSKIP_WITHOUT_POSTGRES(m_cluster);
    const QString database = m_cluster.createDatabase();
    const Connection connection(m_cluster.connection(database), QStringLiteral("dropped"));
    QVERIFY(connection.opened());
    QVERIFY(connection.exec(QStringLiteral("create table t (x int)")));
    // The drop succeeds even though this connection is still open, so dropDatabase must end such
    // sessions first.
    QVERIFY2(m_cluster.dropDatabase(database), qPrintable(m_cluster.failure()));
    // The server has ended this session, so the next statement fails.
    QVERIFY(!connection.exec(QStringLiteral("select * from t")));
    const Connection again(m_cluster.connection(database), QStringLiteral("again"));
    QVERIFY(!again.opened());
    // A name with a ';' and a space is refused instead of being passed on.
    QVERIFY(!m_cluster.dropDatabase(QStringLiteral("x; drop role judge")));
}

void TestPostgresCluster::twoClustersAtOnce()
{
    QSKIP_WITHOUT_POSTGRES(m_cluster);
    // A second, independent cluster; its destructor at the end of this test stops it.
    PostgresCluster other;
    QVERIFY2(other.start(), qPrintable(other.failure()));
    QVERIFY(other.port() != m_cluster.port());
    QVERIFY(other.folder() != m_cluster.folder());
    // The same database name in both: two servers, two sets of data.
    const QString here = m_cluster.createDatabase();
    // Creates databases in the second cluster until one gets the name the first cluster handed
    // out, or until creation fails with an empty name; the comparison below then fails.
    QString there;
    do
        there = other.createDatabase();
    while (!there.isEmpty() && there != here);
    QCOMPARE(there, here);
    const Connection a(m_cluster.connection(here), QStringLiteral("a"));
    const Connection b(other.connection(there), QStringLiteral("b"));
    QVERIFY(a.opened() && b.opened());
    QVERIFY(a.exec(QStringLiteral("create table mine (x int)")));
    QVERIFY(a.exec(QStringLiteral("insert into mine values (1)")));
    // Succeeds even though "mine" already exists in the first cluster's database of the same name,
    // which shows that the two servers are separate.
    QVERIFY(b.exec(QStringLiteral("create table mine (x int)")));
    QCOMPARE(a.scalar(QStringLiteral("select count(*) from mine")).toInt(), 1);
    QCOMPARE(b.scalar(QStringLiteral("select count(*) from mine")).toInt(), 0);
}

void TestPostgresCluster::nothingLeftBehind()
{
    QSKIP_WITHOUT_POSTGRES(m_cluster);
    pid_t pid = 0;
    int port = 0;
    QString folder;
    // Declared outside the block so that the client outlives the cluster and can be checked after
    // the cluster's destructor has run.
    std::unique_ptr<Connection> busy;
    {
        PostgresCluster cluster;
        QVERIFY2(cluster.start(), qPrintable(cluster.failure()));
        pid = cluster.serverPid();
        port = cluster.port();
        folder = cluster.folder();
        // Before the stop: the process runs, the port accepts and some process works in the
        // folder, so the checks after the block mean something.
        QVERIFY(processExists(pid) && portAccepts(port) && anyProcessWorksIn(folder));
        // A client in the middle of a transaction does not hold the stop up.
        busy = std::make_unique<Connection>(cluster.connection(cluster.createDatabase()),
                                            QStringLiteral("busy"));
        QVERIFY(busy->opened());
        QVERIFY(busy->db().transaction());
        QVERIFY(busy->exec(QStringLiteral("create table t (x int)")));
        // An exclusive lock held inside an open transaction, the kind of session that would stall
        // a polite shutdown.
        QVERIFY(busy->exec(QStringLiteral("lock table t in access exclusive mode")));
    }
    // The cluster's destructor has run by here; the folder, the server, any process inside the
    // folder and the listening port must all be gone.
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(!processExists(pid));
    QVERIFY(!anyProcessWorksIn(folder));
    QVERIFY(!portAccepts(port));
    // The busy session was cut off by the stop.
    QVERIFY(!busy->exec(QStringLiteral("select 1")));
}

void TestPostgresCluster::serverFollowsADyingProgram()
{
    QSKIP_WITHOUT_POSTGRES(m_cluster);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child inherits this environment with the variable added, so its main calls
    // abandonCluster.
    environment.insert(QString::fromLatin1(abandonVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    // Runs this same test program with no arguments, as the child.
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    // Waits up to 240 s, because the child creates and starts a whole cluster.
    QVERIFY(child.waitForFinished(240000));
    QVERIFY2(child.exitCode() == 0, child.readAllStandardError().constData());
    const QStringList where = QString::fromLocal8Bit(child.readAllStandardOutput()).split(' ');
    QCOMPARE(where.size(), 3);
    const pid_t pid = where.at(0).toInt();
    const int port = where.at(1).toInt();
    // trimmed removes the newline that ends the child's line.
    const QString folder = where.at(2).trimmed();
    // The server got SIGQUIT when its parent died.
    QElapsedTimer waited;
    waited.start();
    // Polls every 10 ms for up to 60 s until neither the server nor any process inside the folder
    // remains; the checks below report a timeout.
    while ((processExists(pid) || anyProcessWorksIn(folder)) && !waited.hasExpired(60000))
        QTest::qWait(10);
    QVERIFY(!processExists(pid));
    QVERIFY(!portAccepts(port));
    // Its folder is the next cluster's to remove.
    QVERIFY(QFileInfo::exists(folder));
    PostgresCluster next;
    // Starting a new cluster removes the folder the abandoned one left behind.
    QVERIFY2(next.start(), qPrintable(next.failure()));
    QVERIFY(!QFileInfo::exists(folder));
}

void TestPostgresCluster::missingBinariesAreReported()
{
    // A binary folder that cannot exist; this test needs no PostgreSQL and has no skip.
    PostgresCluster cluster(QStringLiteral("/nonexistent/postgresql/bin"));
    QVERIFY(!cluster.start());
    QVERIFY2(cluster.failure().contains(QLatin1String("/nonexistent/postgresql/bin")),
             qPrintable(cluster.failure()));
    // A failed start leaves no folder, and creating a database on it gives an empty name.
    QVERIFY(cluster.folder().isEmpty());
    QVERIFY(cluster.createDatabase().isEmpty());
    // A second start fails the same way.
    QVERIFY(!cluster.start());
    QVERIFY(!cluster.isRunning());
}

int main(int argc, char** argv)
{
    // Checked before any QCoreApplication exists, because abandonCluster makes its own.
    if (qEnvironmentVariableIsSet(abandonVariable))
        return abandonCluster(argc, argv);
    QCoreApplication app(argc, argv);
    TestPostgresCluster test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_postgrescluster.moc"
