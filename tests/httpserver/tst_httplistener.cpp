/*
 * Tests the listener and its handler pool: a full pool answers new connections with a 503 reply
 * and closes them, idle handlers are reused and trimmed by the cleanup, bind and port settings are
 * reported or applied, and TLS is set up from key, certificate and CA files. Most tests start a
 * TestServer and talk to it through RawClient, while the pool tests build an
 * HttpConnectionHandlerPool directly from a ListenerSettings file. Handlers are made idle again by
 * releaseThroughFailedHandOver, so no real client is needed for that. Access reads the handler
 * counts and the TLS state that the assertions check.
 */
#include "functionhandler.h"
#include "httpconnectionhandler.h"
#include "httpconnectionhandlerpool.h"
#include "httplistener.h"
#include "httprequest.h"
#include "httpservertestaccess.h"
#include "httpresponse.h"
#include "rawclient.h"
#include "testserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

using tarnvik::HttpConnectionHandler;
using tarnvik::HttpConnectionHandlerPool;
using tarnvik::HttpListener;
using tarnvik::HttpRequest;
using tarnvik::HttpResponse;
using tarnvik::tSocketDescriptor;
using Access = tarnvik::HttpServerTestAccess;

namespace {

// The exact bytes a client gets when every thread is taken: the status line, Connection: close and
// a short body, after which the server closes the socket without reading a request.
const QByteArray tooManyConnections =
    "HTTP/1.1 503 too many connections\r\nConnection: close\r\n\r\nToo many connections\r\n";

void answerWithPath(HttpRequest& request, HttpResponse& response)
{
    response.write("path:" + request.getPath(), true);
}

// The answer to expect for a keep-alive request: no Connection header, only the length, so the
// body "path:/h" gives Content-Length: 7.
QByteArray simpleResponse(const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"
           + body;
}

// A "listener" group in a real INI file, for objects made on the test thread.
class ListenerSettings
{
public:
    // The writer lives in its own scope so the file is written out before the reading QSettings
    // opens it, and the reader enters the "listener" group so keys are read without a prefix.
    explicit ListenerSettings(const QVariantMap& values)
    {
        const QString file = dir.filePath(QStringLiteral("config.ini"));
        {
            QSettings writer(file, QSettings::IniFormat);
            writer.beginGroup(QStringLiteral("listener"));
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                writer.setValue(it.key(), it.value());
        }
        settings.reset(new QSettings(file, QSettings::IniFormat));
        settings->beginGroup(QStringLiteral("listener"));
    }
    // The pointer stays owned here and is valid only while this object lives, so pools and
    // listeners built from it must not outlive it.
    const QSettings* get() const { return settings.get(); }
    // For keys that their reader takes afresh at every use.
    void set(const QString& key, const QVariant& value) { settings->setValue(key, value); }

private:
    // Declared before settings, so it is destroyed after it: the reader is gone before the
    // directory and its file are removed.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
};

// The address in parentheses differs per handler, hence the hex pattern rather than a fixed
// string.
const QRegularExpression cannotInitialize(
    QStringLiteral("^HttpConnectionHandler \\(0x[0-9a-f]+\\): cannot initialize socket: .+$"));

// Makes pool handlers idle through a hand-over that cannot be adopted. One
// at a time: Qt Test's list of expected messages is not safe for threads
// that log at the same moment.
void releaseThroughFailedHandOver(const QList<HttpConnectionHandler*>& handlers)
{
    // An invalid descriptor makes the handler fail to adopt the socket and return to idle, which
    // frees a busy handler without any client.
    for (HttpConnectionHandler* handler : handlers) {
        // Registered before the call, so the message logged on the handler's thread is matched; an
        // expected message that never comes fails the test.
        QTest::ignoreMessage(QtCriticalMsg, cannotInitialize);
        // Queued, so the slot runs in the handler's own thread; -1 can never be adopted as a
        // socket.
        QMetaObject::invokeMethod(handler, "handleConnection", Qt::QueuedConnection,
                                  Q_ARG(tSocketDescriptor, tSocketDescriptor(-1)));
        // Waiting for each handler before moving to the next keeps only one expected message
        // pending at a time.
        QTRY_VERIFY_WITH_TIMEOUT(!handler->isBusy(), 30000);
    }
}

bool makeCertificate(const QString& dir)
{
    // Runs the openssl program in dir to write key.pem and cert.pem, a self-signed certificate for
    // localhost with an unencrypted key (-nodes).
    QProcess openssl;
    openssl.setWorkingDirectory(dir);
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem", "-out",
                   "cert.pem", "-days", "2", "-subj", "/CN=localhost"});
    // True only when openssl finished within two minutes, exited normally and returned 0; if the
    // program cannot be started, waitForFinished returns false.
    return openssl.waitForFinished(120000) && openssl.exitStatus() == QProcess::NormalExit
           && openssl.exitCode() == 0;
}

} // namespace

class TestHttpListener : public QObject
{
    Q_OBJECT
private slots:
    void fullPoolAnswers503();
    void manyConnectionsBeyondMaxThreads();
    void failedHandOverLeavesHandlerIdle();
    void cleanupRemovesOneIdleHandlerPerTick();
    void cleanupTimerShrinksThePool();
    void bindFailureIsReported();
    void portIsTakenModulo65536();
    void emptyHostListensOnEveryAddress();
    void tlsWithRelativePaths();
    void tlsNeedsBothFiles();
    void tlsMissingFiles();
    void verifyPeer_data();
    void verifyPeer();
};

// With one thread, a keep-alive client holds it, so any further connection must be turned away
// while the held one keeps working.
void TestHttpListener::fullPoolAnswers503()
{
    FunctionHandler handler(answerWithPath);
    TestServer server(&handler, {{"maxThreads", 1}});
    QVERIFY(server.isListening());
    RawClient holder;
    QVERIFY(holder.connectTo(server.port()));
    QVERIFY(holder.send("GET /held HTTP/1.1\r\n\r\n"));
    // Reading the answer first makes sure the single handler has taken the holder's connection
    // before the second client arrives.
    QCOMPARE(holder.readResponse(), simpleResponse("path:/held"));

    RawClient rejected;
    QVERIFY(rejected.connectTo(server.port()));
    // The rejected client never sends anything: the 503 reply comes as soon as it connects.
    QCOMPARE(rejected.readUntilClosed(), tooManyConnections);
    QVERIFY(rejected.isClosed());

    // The held connection is still served.
    QVERIFY(holder.send("GET /still HTTP/1.1\r\n\r\n"));
    QCOMPARE(holder.readResponse(), simpleResponse("path:/still"));
}

// Three keep-alive holders take every thread; eight more connections are each rejected, and a new
// request succeeds again once the holders are gone.
void TestHttpListener::manyConnectionsBeyondMaxThreads()
{
    FunctionHandler handler(answerWithPath);
    TestServer server(&handler, {{"maxThreads", 3}});
    QVERIFY(server.isListening());
    std::vector<std::unique_ptr<RawClient>> holders;
    for (int i = 0; i < 3; ++i) {
        holders.emplace_back(new RawClient());
        QVERIFY(holders.back()->connectTo(server.port()));
        QVERIFY(holders.back()->send("GET /h HTTP/1.1\r\n\r\n"));
        QCOMPARE(holders.back()->readResponse(), simpleResponse("path:/h"));
    }
    std::vector<std::unique_ptr<RawClient>> extra;
    for (int i = 0; i < 8; ++i) {
        extra.emplace_back(new RawClient());
        QVERIFY(extra.back()->connectTo(server.port()));
    }
    for (const auto& client : extra)
        QCOMPARE(client->readUntilClosed(), tooManyConnections);
    // The rejections made no handlers beyond maxThreads.
    QCOMPARE(Access::handlerCount(*server.listener()), 3);

    // Closing the holders frees their handlers only once the server notices the close, so the
    // request is retried until it gets a 200 or 30 seconds pass.
    holders.clear();
    const QDeadlineTimer deadline(30000);
    QByteArray response;
    do {
        response = RawClient::exchange(server.port(), "GET /again HTTP/1.1\r\n\r\n");
    } while (!response.startsWith("HTTP/1.1 200") && !deadline.hasExpired());
    QCOMPARE(response, simpleResponse("path:/again"));
}

// getConnectionHandler marks a handler busy before it has a socket; a failed hand-over must undo
// that, or the pool's only thread would stay taken for good.
void TestHttpListener::failedHandOverLeavesHandlerIdle()
{
    FunctionHandler handler(answerWithPath);
    // An hour-long cleanupInterval keeps the timer from deleting handlers while the test runs.
    ListenerSettings settings({{"maxThreads", 1}, {"cleanupInterval", 3600000}});
    HttpConnectionHandlerPool pool(settings.get(), &handler);
    HttpConnectionHandler* first = pool.getConnectionHandler();
    QVERIFY(first);
    QVERIFY(first->isBusy());
    QVERIFY(!pool.getConnectionHandler()); // full
    releaseThroughFailedHandOver({first});
    QTRY_VERIFY_WITH_TIMEOUT(!first->isBusy(), 30000);
    // The same pointer coming back shows the idle handler is reused instead of a new one being
    // made.
    QCOMPARE(pool.getConnectionHandler(), first); // reused, not leaked
}

// Each cleanup call removes at most one idle handler and stops at minThreads, so five idle
// handlers go 5, 4, 3, 2, 1, 1.
void TestHttpListener::cleanupRemovesOneIdleHandlerPerTick()
{
    FunctionHandler handler(answerWithPath);
    ListenerSettings settings({{"minThreads", 1}, {"cleanupInterval", 3600000}});
    HttpConnectionHandlerPool pool(settings.get(), &handler);
    QList<HttpConnectionHandler*> handlers;
    for (int i = 0; i < 5; ++i)
        handlers.append(pool.getConnectionHandler());
    QCOMPARE(Access::handlerCount(pool), 5);
    pool.cleanup();
    // All five are busy, so nothing can go.
    QCOMPARE(Access::handlerCount(pool), 5); // busy handlers stay

    releaseThroughFailedHandOver(handlers);
    QTRY_COMPARE_WITH_TIMEOUT(Access::idleHandlerCount(pool), 5, 30000);
    // minThreads is 1, so the fifth call finds the pool at its floor and removes nothing.
    for (int expected : {4, 3, 2, 1, 1}) {
        pool.cleanup();
        QCOMPARE(Access::handlerCount(pool), expected);
    }
    QCOMPARE(Access::idleHandlerCount(pool), 1);
}

void TestHttpListener::cleanupTimerShrinksThePool()
{
    FunctionHandler handler(answerWithPath);
    // Nothing may go while the handlers are released one by one: a tick
    // would delete a handler that is still being watched.
    ListenerSettings settings({{"minThreads", 6}, {"cleanupInterval", 50}});
    HttpConnectionHandlerPool pool(settings.get(), &handler);
    QList<HttpConnectionHandler*> handlers;
    for (int i = 0; i < 6; ++i)
        handlers.append(pool.getConnectionHandler());
    // Kept busy to show that a busy handler is never removed by the timer.
    HttpConnectionHandler* stillBusy = handlers.takeLast();
    releaseThroughFailedHandOver(handlers);
    QCOMPARE(Access::handlerCount(pool), 6);
    // Raised to 6 at first so no tick deletes anything during the releases; lowering it now lets
    // the timer start trimming.
    settings.set(QStringLiteral("minThreads"), 2);
    // With five idle and one busy, the pool stops at three handlers: two idle plus the busy one,
    // so the busy handler does not count toward minThreads here.
    QTRY_COMPARE_WITH_TIMEOUT(Access::handlerCount(pool), 3, 30000);
    QTest::qWait(200); // several more ticks: nothing further may go
    QCOMPARE(Access::handlerCount(pool), 3);
    QCOMPARE(Access::idleHandlerCount(pool), 2);
    QVERIFY(stillBusy->isBusy());
}

// A port that is already bound, and a host that is no address, each make the listener log a
// critical message and leave it not listening.
void TestHttpListener::bindFailureIsReported()
{
    QTcpServer occupant;
    QVERIFY(occupant.listen(QHostAddress::LocalHost, 0));
    FunctionHandler handler(answerWithPath);
    ListenerSettings settings({{"host", "127.0.0.1"}, {"port", occupant.serverPort()}});
    QTest::ignoreMessage(
        QtCriticalMsg,
        QRegularExpression(QStringLiteral("^HttpListener: Cannot bind on port %1: .+$")
                               .arg(occupant.serverPort())));
    HttpListener listener(settings.get(), &handler);
    QVERIFY(!listener.isListening());

    ListenerSettings badHost({{"host", "not-an-address"}, {"port", 0}});
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^HttpListener: Cannot bind on port 0: .+$"));
    HttpListener second(badHost.get(), &handler);
    QVERIFY(!second.isListening());
}

// The port setting is taken modulo 65536: a free port of 40000 given as 105536 is where the server
// listens.
void TestHttpListener::portIsTakenModulo65536()
{
    quint16 freePort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        freePort = probe.serverPort();
    }
    FunctionHandler handler(answerWithPath);
    TestServer server(&handler, {{"port", 65536 + freePort}});
    QVERIFY(server.isListening());
    QCOMPARE(server.port(), freePort);
}

void TestHttpListener::emptyHostListensOnEveryAddress()
{
    FunctionHandler handler(answerWithPath);
    // An empty host makes the listener accept on IPv4 and, where the machine has it, IPv6
    // loopback.
    TestServer server(&handler, {{"host", ""}});
    QVERIFY(server.isListening());
    QCOMPARE(RawClient::exchange(server.port(), "GET /v4 HTTP/1.1\r\n\r\n"),
             simpleResponse("path:/v4"));
    QTcpServer probe;
    // A probe that cannot bind the IPv6 loopback means the machine has none, so the second half is
    // skipped.
    if (!probe.listen(QHostAddress::LocalHostIPv6, 0))
        QSKIP("no IPv6 loopback on this machine");
    RawClient client;
    QVERIFY(client.connectTo(server.port(), QHostAddress::LocalHostIPv6));
    QVERIFY(client.send("GET /v6 HTTP/1.1\r\n\r\n"));
    QCOMPARE(client.readResponse(), simpleResponse("path:/v6"));
}

void TestHttpListener::tlsWithRelativePaths()
{
    QVERIFY2(QSslSocket::supportsSsl(), "Qt has no TLS support at run time");
    QTemporaryDir dir;
    QVERIFY(makeCertificate(dir.path()));
    // Relative file names must be resolved against the directory given to TestServer; no key.pem
    // in the working directory means a pass cannot come from there.
    QVERIFY(!QFile::exists(QDir::current().filePath("key.pem")));
    FunctionHandler handler(answerWithPath);
    TestServer server(&handler,
                      {{"sslKeyFile", "key.pem"}, {"sslCertFile", "cert.pem"}, {"maxThreads", 1}},
                      dir.path());
    QVERIFY(server.isListening());
    QVERIFY(Access::isSslEnabled(*server.listener()));

    // Two connections in turn on the one handler: its socket is reused.
    for (int round = 0; round < 2; ++round) {
        RawClient client(true);
        QVERIFY(client.connectTo(server.port()));
        // Two requests in one write: both must be answered in order on the same TLS connection.
        QVERIFY(client.send("GET /secure HTTP/1.1\r\n\r\nGET /twice HTTP/1.1\r\n\r\n"));
        QCOMPARE(client.readResponse(), simpleResponse("path:/secure"));
        QCOMPARE(client.readResponse(), simpleResponse("path:/twice"));
        client.close();
        // Waiting until the handler is idle keeps the second round from arriving while it is still
        // busy and getting the 503 reply.
        if (round == 0)
            QTRY_COMPARE_WITH_TIMEOUT(Access::idleHandlerCount(*server.listener()), 1, 30000);
    }

    // Plain text to a TLS port gets no HTTP answer.
    RawClient plain;
    QVERIFY(plain.connectTo(server.port()));
    QVERIFY(plain.send("GET /plain HTTP/1.1\r\n\r\n"));
    // The TLS handshake fails on plain text, so the server closes the connection instead of
    // answering.
    QVERIFY(plain.waitForClosed(30000));
    QVERIFY(!plain.readUntilClosed(0).startsWith("HTTP/1.1 200"));
}

// With a certificate but no key, TLS stays off and the server answers plain HTTP on the same port.
void TestHttpListener::tlsNeedsBothFiles()
{
    QTemporaryDir dir;
    QVERIFY(makeCertificate(dir.path()));
    FunctionHandler handler(answerWithPath);
    TestServer server(&handler, {{"sslCertFile", "cert.pem"}}, dir.path());
    QVERIFY(server.isListening());
    QVERIFY(!Access::isSslEnabled(*server.listener()));
    QCOMPARE(RawClient::exchange(server.port(), "GET /p HTTP/1.1\r\n\r\n"),
             simpleResponse("path:/p"));
}

// A missing certificate or key is logged with its full path and turns TLS off; a missing CA file
// is logged too, but TLS still works without it.
void TestHttpListener::tlsMissingFiles()
{
    QTemporaryDir dir;
    QVERIFY(makeCertificate(dir.path()));
    FunctionHandler handler(answerWithPath);
    {
        const QString missing = QDir(dir.path()).filePath("missing-cert.pem");
        QTest::ignoreMessage(
            QtCriticalMsg,
            qPrintable("HttpConnectionHandlerPool: cannot open sslCertFile " + missing));
        TestServer server(
            &handler, {{"sslKeyFile", "key.pem"}, {"sslCertFile", "missing-cert.pem"}}, dir.path());
        QVERIFY(!Access::isSslEnabled(*server.listener()));
        QCOMPARE(RawClient::exchange(server.port(), "GET /p HTTP/1.1\r\n\r\n"),
                 simpleResponse("path:/p"));
    }
    {
        const QString missing = QDir(dir.path()).filePath("missing-key.pem");
        QTest::ignoreMessage(
            QtCriticalMsg,
            qPrintable("HttpConnectionHandlerPool: cannot open sslKeyFile " + missing));
        TestServer server(
            &handler, {{"sslKeyFile", "missing-key.pem"}, {"sslCertFile", "cert.pem"}}, dir.path());
        QVERIFY(!Access::isSslEnabled(*server.listener()));
    }
    {
        const QString missing = QDir(dir.path()).filePath("missing-ca.pem");
        QTest::ignoreMessage(
            QtCriticalMsg,
            qPrintable("HttpConnectionHandlerPool: cannot open caCertFile " + missing));
        TestServer server(&handler,
                          {{"sslKeyFile", "key.pem"},
                           {"sslCertFile", "cert.pem"},
                           {"caCertFile", "missing-ca.pem"}},
                          dir.path());
        QVERIFY(Access::isSslEnabled(*server.listener()));
        QCOMPARE(RawClient::exchange(server.port(), "GET /s HTTP/1.1\r\n\r\n", true),
                 simpleResponse("path:/s"));
    }
}

// verifyPeer is off when empty, "false" in any letter case or "0"; any other text turns it on.
void TestHttpListener::verifyPeer_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("clientWithoutCertificateServed");
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("false in any case") << "FaLsE" << true;
    QTest::newRow("zero") << "0" << true;
    QTest::newRow("true") << "true" << false;
    QTest::newRow("any other text") << "yes" << false;
}

void TestHttpListener::verifyPeer()
{
    QFETCH(QString, value);
    QFETCH(bool, clientWithoutCertificateServed);
    QTemporaryDir dir;
    QVERIFY(makeCertificate(dir.path()));
    FunctionHandler handler(answerWithPath);
    TestServer server(
        &handler, {{"sslKeyFile", "key.pem"}, {"sslCertFile", "cert.pem"}, {"verifyPeer", value}},
        dir.path());
    QVERIFY(Access::isSslEnabled(*server.listener()));
    const QByteArray response = RawClient::exchange(server.port(), "GET /v HTTP/1.1\r\n\r\n", true);
    // With verification on, a client with no certificate fails the handshake and gets no such
    // answer.
    QCOMPARE(response == simpleResponse("path:/v"), clientWithoutCertificateServed);
}

QTEST_GUILESS_MAIN(TestHttpListener)
#include "tst_httplistener.moc"
