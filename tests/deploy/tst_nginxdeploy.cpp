// The deployment the README recommends for an open network: Debian's
// nginx with the shipped site configuration (etc/nginx/judgeweb.conf) in
// front of a real judgeweb that listens on the loopback address only.
// judgeweb is configured laxly on purpose (few threads, a minute to read a
// request): a slow-client crowd that keeps visitors out of it when it
// stands alone must not do so through nginx.

#include "judgeschema.h"
#include "rawclient.h"
#include "slowclients.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <unistd.h>

namespace {

// The Debian path of the nginx binary; initTestCase skips the whole test when it is missing.
const QString nginxProgram = QStringLiteral("/usr/sbin/nginx");
const QString sourceDir = QStringLiteral(PROJECT_SOURCE_DIR);
const QString builtJudgeweb = QStringLiteral(TEST_BINARY_DIR "/bin/judgeweb");
// The slow-client crowd binds to this loopback address, so nginx's per-address limits see it apart
// from visitors on 127.0.0.1.
const QHostAddress crowdAddress(QStringLiteral("127.0.0.2"));

// Asks the kernel for any free port and releases it when probe is destroyed, so the caller gets a
// number that was free a moment ago; 0 means no port could be found.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // Succeeds only if every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// One request from a given source address, plain or over TLS; the whole
// reply (the server closes after it).
QByteArray exchangeFrom(const QHostAddress& source, quint16 port, const QByteArray& request,
                        bool tls)
{
    std::unique_ptr<QTcpSocket> socket;
    if (tls) {
        auto* sslSocket = new QSslSocket();
        // The certificate is self-signed by prepareNginx, so verification is turned off.
        sslSocket->setPeerVerifyMode(QSslSocket::VerifyNone);
        socket.reset(sslSocket);
        sslSocket->bind(source);
        sslSocket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        // An empty reply means the connection or the TLS handshake failed.
        if (!sslSocket->waitForEncrypted(10000))
            return QByteArray();
    } else {
        socket.reset(new QTcpSocket());
        socket->bind(source);
        socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        if (!socket->waitForConnected(10000))
            return QByteArray();
    }
    socket->write(request);
    QByteArray reply;
    // Reads until the server closes or 10 s pass without new data.
    while (socket->waitForReadyRead(10000))
        reply += socket->readAll();
    return reply + socket->readAll();
}

QByteArray get(const QByteArray& path, const QByteArray& host)
{
    // Asks the server to close after replying, which ends exchangeFrom's read loop.
    return "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
}

QByteArray statusLine(const QByteArray& reply)
{
    // The first line of the reply, e.g. "HTTP/1.1 200 OK"; the whole reply if no CRLF is found.
    return reply.left(reply.indexOf("\r\n"));
}

} // namespace

class TestNginxDeploy : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void pagesComeThroughTheProxy();
    void judgewebSeesTheClientBehindTheProxy();
    void plainHttpGoesToHttps();
    void formsOverHttp2PassTheSiteCheck();
    void crowdAloneKeepsVisitorsOutOfJudgeweb();
    void crowdAtTheProxyLeavesVisitorsServed_data();
    void crowdAtTheProxyLeavesVisitorsServed();
    void accountPagesHaveAStricterLimit();

private:
    bool prepareJudgeweb();
    bool prepareNginx();
    bool startAndWait(QProcess& process, const QString& program, const QStringList& arguments,
                      quint16 port);
    // The Host and Origin that a browser reaching the test's TLS port would send.
    QByteArray site() const { return "127.0.0.1:" + QByteArray::number(tlsPort); }
    bool judgewebServes();

    QTemporaryDir dir;
    // The name of the Qt SQL connection to judgeweb's SQLite file; it stays open for all tests and
    // is removed in cleanupTestCase.
    QString connection = QStringLiteral("deploy-test");
    quint16 judgewebPort = 0;
    quint16 tlsPort = 0;
    quint16 httpPort = 0;
    QProcess judgeweb;
    QProcess nginx;
};

void TestNginxDeploy::initTestCase()
{
    if (!QFile::exists(nginxProgram))
        QSKIP("nginx is not installed (scripts/install-nginx-deps.sh)");
    QVERIFY(dir.isValid());
    // nginx's worker processes run as another user and must reach the
    // folder of their temporary files.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                  | QFile::ExeGroup | QFile::ExeOther));
    judgewebPort = freePort();
    tlsPort = freePort();
    httpPort = freePort();
    QVERIFY(judgewebPort && tlsPort && httpPort);
    QVERIFY(prepareJudgeweb());
    QVERIFY(prepareNginx());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // judgeweb reads its QSettings from below this folder, where prepareJudgeweb wrote them.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath("config"));
    environment.insert(QStringLiteral("JUDGEWEB_CONTROL_DIR"), dir.filePath("run"));
    judgeweb.setProcessEnvironment(environment);
    QVERIFY(startAndWait(judgeweb, dir.filePath("bin/judgeweb"), {"-e"}, judgewebPort));
    const QString prefix = dir.filePath("nginx") + QLatin1Char('/');
    // -p and -c point nginx at the generated files, and "daemon off;" keeps it in the foreground
    // so QProcess owns it and can stop it.
    QVERIFY(startAndWait(nginx, nginxProgram,
                         {"-p", prefix, "-c", prefix + "nginx.conf", "-e", prefix + "error.log",
                          "-g", "daemon off;"},
                         tlsPort));
}

void TestNginxDeploy::cleanupTestCase()
{
    // nginx goes first so that the proxy stops before the server behind it; each gets 15 s to end
    // after SIGTERM, then SIGKILL.
    for (QProcess* process : {&nginx, &judgeweb}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(15000)) {
            process->kill();
            process->waitForFinished(15000);
        }
    }
    if (QSqlDatabase::contains(connection))
        QSqlDatabase::removeDatabase(connection);
}

bool TestNginxDeploy::prepareJudgeweb()
{
    QDir root(dir.path());
    if (!root.mkpath("bin") || !root.mkpath("etc") || !root.mkpath("run")
        || !QFile::copy(builtJudgeweb, dir.filePath("bin/judgeweb")))
        return false;
    {
        // The connection stays registered after this block and is used by the tests to read the
        // users table.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(dir.filePath("judge.db"));
        QString error;
        if (!db.open() || !JudgeSchema::create(db, &error))
            return false;
        QSqlQuery query(db);
        // The password is stored as the hex MD5 digest of "pw"; curl logs in with that password
        // later.
        const QString digest =
            QString::fromLatin1(QCryptographicHash::hash("pw", QCryptographicHash::Md5).toHex());
        // One user, one problem with id 1001 and the order of matches; the pages the tests ask for
        // show them.
        if (!query.exec(QStringLiteral("insert into users (user, pass, ip) values ('alice', '%1', "
                                       "'')")
                            .arg(digest))
            || !query.exec("insert into problem (id, title) values (1001, 'A + B')")
            || !query.exec("insert into match (orderid) values ('1001')"))
            return false;
    }
    QSettings store(dir.filePath("config/Plumex/OrvakOJ.conf"), QSettings::IniFormat);
    store.beginGroup("General");
    store.setValue("admin", "admin");
    store.setValue("database", dir.filePath("judge.db"));
    store.endGroup();
    store.sync();
    const QByteArray config =
        QStringLiteral("[listener]\nhost=127.0.0.1\nport=%1\nminThreads=1\n"
                       "maxThreads=8\nreadTimeout=60000\nkeepAliveTimeout=60000\n"
                       "trustedProxy=127.0.0.1\n"
                       "[files]\npath=%2/etc/docroot\n"
                       "[templates]\npath=%2/etc/templates\nsuffix=.tpl\n"
                       "encoding=UTF-8\n"
                       "[logging]\nfileName=%3\nminLevel=WARNING\n")
            .arg(judgewebPort)
            .arg(sourceDir, dir.filePath("judgeweb.log"))
            .toUtf8();
    return store.status() == QSettings::NoError
           && writeFile(dir.filePath("etc/config.ini"), config);
}

bool TestNginxDeploy::prepareNginx()
{
    const QString folder = dir.filePath("nginx");
    if (!QDir().mkpath(folder))
        return false;
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem", "-out",
                   "cert.pem", "-days", "2", "-subj", "/CN=127.0.0.1"});
    if (!openssl.waitForFinished(120000) || openssl.exitCode() != 0)
        return false;

    // The shipped site, changed only where a test machine differs: ports,
    // certificate and the address judgeweb listens on. Every change must
    // find its place, or the shipped file has drifted from this test.
    QFile shipped(sourceDir + QStringLiteral("/etc/nginx/judgeweb.conf"));
    if (!shipped.open(QIODevice::ReadOnly))
        return false;
    QString site = QString::fromUtf8(shipped.readAll());
    // Each pair is (text in the shipped file, replacement); an empty replacement removes the IPv6
    // listen lines.
    const QList<QPair<QString, QString>> changes = {
        {"listen 443 ssl http2;", QStringLiteral("listen 127.0.0.1:%1 ssl http2;").arg(tlsPort)},
        {"listen [::]:443 ssl http2;", ""},
        {"listen 80;", QStringLiteral("listen 127.0.0.1:%1;").arg(httpPort)},
        {"listen [::]:80;", ""},
        {"/etc/ssl/judgeweb/fullchain.pem", folder + "/cert.pem"},
        {"/etc/ssl/judgeweb/privkey.pem", folder + "/key.pem"},
        {"server 127.0.0.1:8080;", QStringLiteral("server 127.0.0.1:%1;").arg(judgewebPort)},
    };
    for (const auto& change : changes) {
        // A missing original means the shipped file has changed, so the test stops rather than run
        // with an unchanged line.
        if (!site.contains(change.first)) {
            qWarning("etc/nginx/judgeweb.conf has no \"%s\"", qPrintable(change.first));
            return false;
        }
        site.replace(change.first, change.second);
    }
    // As root, nginx runs its workers as this user; as anyone else, as itself.
    const QString user = ::geteuid() == 0 ? QStringLiteral("user nobody nogroup;\n") : QString();
    // The main file keeps the pid file and all temp paths inside the test folder and includes the
    // changed site file.
    const QString main = user
                         + QStringLiteral("worker_processes 1;\npid %1/nginx.pid;\n"
                                          "events { worker_connections 2048; }\n"
                                          "http {\n  access_log off;\n"
                                          "  client_body_temp_path %1/body;\n"
                                          "  proxy_temp_path %1/proxy;\n"
                                          "  fastcgi_temp_path %1/fastcgi;\n"
                                          "  uwsgi_temp_path %1/uwsgi;\n"
                                          "  scgi_temp_path %1/scgi;\n"
                                          "  include %1/judgeweb.conf;\n}\n")
                               .arg(folder);
    return writeFile(folder + "/judgeweb.conf", site.toUtf8())
           && writeFile(folder + "/nginx.conf", main.toUtf8());
}

bool TestNginxDeploy::startAndWait(QProcess& process, const QString& program,
                                   const QStringList& arguments, quint16 port)
{
    // nginx's and judgeweb's output appear with the test's own output.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(30000))
        return false;
    const QDeadlineTimer deadline(60000);
    // Probes the port until something accepts, the deadline of 60 s passes, or the process exits.
    while (!deadline.hasExpired() && process.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        if (probe.waitForConnected(1000))
            return true;
        QThread::msleep(50); // pacing of the probes, not a wait for the condition
    }
    qWarning("%s did not start listening on port %d", qPrintable(program), int(port));
    return false;
}

bool TestNginxDeploy::judgewebServes()
{
    // Goes straight to judgeweb, past nginx.
    const QByteArray reply =
        exchangeFrom(QHostAddress(QHostAddress::LocalHost), judgewebPort,
                     get("/status", "127.0.0.1:" + QByteArray::number(judgewebPort)), false);
    return reply.startsWith("HTTP/1.1 200");
}

void TestNginxDeploy::pagesComeThroughTheProxy()
{
    // Through nginx over TLS: the problem row from prepareJudgeweb must appear, and the header
    // must be one that judgeweb or nginx adds.
    const QByteArray reply = RawClient::exchange(tlsPort, get("/problemset", site()), true, 30000);
    QCOMPARE(statusLine(reply), QByteArray("HTTP/1.1 200 OK"));
    QVERIFY(reply.contains("A + B"));
    QVERIFY(reply.contains("\r\nX-Frame-Options: SAMEORIGIN\r\n"));
}

void TestNginxDeploy::judgewebSeesTheClientBehindTheProxy()
{
    // Registered from 127.0.0.4 through the proxy: judgeweb stores the
    // client's address, not the proxy's, and sends its cookie as Secure
    // because the client came over HTTPS.
    const QHostAddress client(QStringLiteral("127.0.0.4"));
    const QByteArray body = "user=carol&pass=pw&pass2=pw";
    // A form POST with a matching Origin, so judgeweb's site check accepts the registration.
    const QByteArray reply = exchangeFrom(
        client, tlsPort,
        "POST /reg HTTP/1.1\r\nHost: " + site()
            + "\r\nConnection: close\r\nContent-Type: application/x-www-form-urlencoded\r\n"
              "Origin: https://"
            + site() + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body,
        true);
    QCOMPARE(statusLine(reply), QByteArray("HTTP/1.1 303 See Other"));
    QVERIFY2(reply.contains("\r\nLocation: /reg?registered=carol\r\n"),
             reply.left(reply.indexOf("\r\n\r\n")).constData());
    QSqlQuery query(QSqlDatabase::database(connection));
    QVERIFY(query.exec("select ip from users where user='carol'") && query.next());
    // The client's address, passed on by nginx and accepted because the proxy is trusted.
    QCOMPARE(query.value(0).toString(), QString("127.0.0.4"));

    const QByteArray page = exchangeFrom(client, tlsPort, get("/left", site()), true);
    // The cookie carries Secure because the original request came over HTTPS.
    QVERIFY2(page.contains("; Secure;"), page.left(page.indexOf("\r\n\r\n")).constData());
}

void TestNginxDeploy::plainHttpGoesToHttps()
{
    const QByteArray reply =
        RawClient::exchange(httpPort, get("/status", "127.0.0.1"), false, 30000);
    QCOMPARE(statusLine(reply), QByteArray("HTTP/1.1 301 Moved Permanently"));
    // The Host sent had no port, so the redirect names the default HTTPS port.
    QVERIFY(reply.contains("\r\nLocation: https://127.0.0.1/status\r\n"));
}

void TestNginxDeploy::formsOverHttp2PassTheSiteCheck()
{
    // Browsers speak HTTP/2 to nginx and send no Host header there; the
    // host judgeweb compares a form's Origin with must still arrive.
    QProcess curl;
    // --write-out prints only the protocol version and status, e.g. "2 303" for HTTP/2 and a
    // redirect after login.
    curl.start(QStringLiteral("curl"),
               {"--silent", "--insecure", "--http2", "--output", "/dev/null", "--write-out",
                "%{http_version} %{http_code}", "--header",
                "Origin: https://" + QString::fromLatin1(site()), "--data",
                "username=alice&password=pw", "https://" + QString::fromLatin1(site()) + "/check"});
    if (!curl.waitForStarted(30000))
        QSKIP("curl is not installed (scripts/install-nginx-deps.sh)");
    QVERIFY(curl.waitForFinished(60000));
    // 303 means the login form passed judgeweb's Origin check over HTTP/2.
    QCOMPARE(curl.readAllStandardOutput(), QByteArray("2 303"));
}

void TestNginxDeploy::crowdAloneKeepsVisitorsOutOfJudgeweb()
{
    // The control: judgeweb on its own, as configured here, is kept busy
    // by the crowd for as long as it trickles, so the test below means
    // something.
    SlowClients::Plan plan;
    plan.port = judgewebPort;
    plan.kind = SlowClients::TrickleBody;
    plan.source = crowdAddress;
    {
        SlowClients crowd(plan);
        // Waits until the crowd has made all the connections it is going to make.
        QTRY_VERIFY_WITH_TIMEOUT(crowd.settled(), 30000);
        // (Some threads may be held by nginx's idle upstream connections.)
        QVERIFY(crowd.holding() > 0);
        const QByteArray reply = exchangeFrom(QHostAddress(QHostAddress::LocalHost), judgewebPort,
                                              get("/status", "x"), false);
        // With its threads held by the crowd, judgeweb turns the visitor away at once.
        QCOMPARE(statusLine(reply), QByteArray("HTTP/1.1 503 too many connections"));
    }
    // The crowd is gone; judgeweb serves again.
    QTRY_VERIFY_WITH_TIMEOUT(judgewebServes(), 30000);
}

void TestNginxDeploy::crowdAtTheProxyLeavesVisitorsServed_data()
{
    // The value of a SlowClients::Kind, passed as an int through the test data.
    QTest::addColumn<int>("kind");
    QTest::newRow("silent connections") << int(SlowClients::Idle);
    QTest::newRow("headers trickled") << int(SlowClients::TrickleHeaders);
    QTest::newRow("bodies trickled") << int(SlowClients::TrickleBody);
}

void TestNginxDeploy::crowdAtTheProxyLeavesVisitorsServed()
{
    QFETCH(int, kind);
    SlowClients::Plan plan;
    plan.port = tlsPort;
    plan.kind = SlowClients::Kind(kind);
    plan.source = crowdAddress;
    plan.tls = true;
    SlowClients crowd(plan);
    // This time the crowd goes to nginx's TLS port, not to judgeweb.
    QTRY_VERIFY_WITH_TIMEOUT(crowd.settled(), 60000);
    QVERIFY(crowd.established() > 0);

    // While the crowd holds on, visitors are served, one after another.
    for (const QByteArray path : {"/status", "/problemset", "/problem?id=1001", "/standing"}) {
        const QByteArray reply =
            exchangeFrom(QHostAddress(QHostAddress::LocalHost), tlsPort, get(path, site()), true);
        QCOMPARE(statusLine(reply), QByteArray("HTTP/1.1 200 OK"));
    }
    // The crowd still holds connections at the end, so the visitors were served while it was
    // present.
    QVERIFY(crowd.holding() > 0);
    qDebug("crowd: %d connected, %d still held by nginx", crowd.established(), crowd.holding());
}

void TestNginxDeploy::accountPagesHaveAStricterLimit()
{
    // One address asking for the registration page again and again meets
    // nginx's limit for the account pages; other pages stay open to it.
    const QHostAddress source(QStringLiteral("127.0.0.3"));
    QSslSocket socket;
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket.bind(source);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), tlsPort);
    QVERIFY(socket.waitForEncrypted(10000));
    int served = 0;
    int limited = 0;
    for (int i = 0; i < 100 && socket.state() == QAbstractSocket::ConnectedState; ++i) {
        // No "Connection: close", so every request uses the same keep-alive connection and comes
        // from the same address.
        socket.write("GET /reg HTTP/1.1\r\nHost: " + site() + "\r\n\r\n");
        QByteArray reply;
        // Both answers carry a length; one response at a time is enough here.
        while (!reply.contains("</html>") && socket.waitForReadyRead(10000))
            reply += socket.readAll();
        // Replies that are neither 200 nor 429, and empty reads, are counted in neither total.
        if (reply.startsWith("HTTP/1.1 200"))
            ++served;
        else if (reply.startsWith("HTTP/1.1 429"))
            ++limited;
    }
    // At least 60 of the up to 100 requests must get through before the limit applies, and at
    // least one must meet it.
    QVERIFY2(served >= 60 && limited > 0,
             qPrintable(QStringLiteral("%1 served, %2 limited").arg(served).arg(limited)));
    // A page outside the account pages, from the same address, is still served.
    const QByteArray other = exchangeFrom(source, tlsPort, get("/status", site()), true);
    QCOMPARE(statusLine(other), QByteArray("HTTP/1.1 200 OK"));
}

QTEST_GUILESS_MAIN(TestNginxDeploy)
#include "tst_nginxdeploy.moc"
