// A crowd of slow or silent clients against the connection threads: each
// holds a thread as long as the server lets it, so how long a visitor is
// kept out is exactly how long the server lets such a client stay.

#include "functionhandler.h"
#include "httplistener.h"
#include "httprequest.h"
#include "httpservertestaccess.h"
#include "httpresponse.h"
#include "rawclient.h"
#include "slowclients.h"
#include "testserver.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

using tarnvik::HttpRequest;
using tarnvik::HttpResponse;
using Access = tarnvik::HttpServerTestAccess;

namespace {

const QByteArray visitorRequest = "GET /visitor HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";

void answerWithPath(HttpRequest& request, HttpResponse& response)
{
    response.write("path:" + request.getPath(), true);
}

// Milliseconds until a visitor from `source` got an answer other than the
// 503 reply, trying again and again; -1 when that did not happen in time.
qint64 msUntilServed(quint16 port, int deadlineMs,
                     const QHostAddress& source = QHostAddress(QHostAddress::LocalHost))
{
    QElapsedTimer clock;
    clock.start();
    const QDeadlineTimer deadline(deadlineMs);
    while (!deadline.hasExpired()) {
        QTcpSocket socket;
        socket.bind(source);
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        if (socket.waitForConnected(5000)) {
            socket.write(visitorRequest);
            QByteArray reply;
            while (socket.waitForReadyRead(5000))
                reply += socket.readAll();
            reply += socket.readAll();
            if (reply.startsWith("HTTP/1.1 200"))
                return clock.elapsed();
        }
        QThread::msleep(20); // pacing of the retries, not a wait for the condition
    }
    return -1;
}

} // namespace

class TestHttpFlood : public QObject
{
    Q_OBJECT
private slots:
    void crowdKeepsVisitorsOutOnlyBriefly_data();
    void crowdKeepsVisitorsOutOnlyBriefly();
    void oneAddressCannotTakeEveryThread();
};

void TestHttpFlood::crowdKeepsVisitorsOutOnlyBriefly_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("readTimeout");
    // A silent connection is idle, whether it never sent a byte or already
    // had its answer: the short idle limit ends it, however long a request
    // may take. A trickled request ends at its deadline, counted from its
    // first byte, however steadily the bytes come.
    QTest::newRow("silent connections") << int(SlowClients::Idle) << 60000;
    QTest::newRow("silent after a response") << int(SlowClients::IdleAfterResponse) << 60000;
    QTest::newRow("headers trickled") << int(SlowClients::TrickleHeaders) << 1000;
    QTest::newRow("body trickled") << int(SlowClients::TrickleBody) << 1000;
}

void TestHttpFlood::crowdKeepsVisitorsOutOnlyBriefly()
{
    QFETCH(int, kind);
    QFETCH(int, readTimeout);
    FunctionHandler handler(answerWithPath);
    TestServer server(&handler, {{"maxThreads", 10},
                                 {"readTimeout", readTimeout},
                                 {"keepAliveTimeout", 300},
                                 {"maxRequestSize", 16000}});
    QVERIFY(server.isListening());

    SlowClients::Plan plan;
    plan.port = server.port();
    plan.kind = SlowClients::Kind(kind);
    plan.source = QHostAddress(QStringLiteral("127.0.0.2"));
    SlowClients crowd(plan);
    QTRY_VERIFY_WITH_TIMEOUT(crowd.settled(), 30000);
    QVERIFY(crowd.established() > 0);

    // The crowd would hold its threads for a minute or more; the limits let
    // a visitor in after about a second. The margin is for a busy machine.
    const qint64 waited = msUntilServed(server.port(), 15000);
    QVERIFY2(waited >= 0, "the crowd kept the visitor out");
    qDebug("visitor served after %lld ms; crowd: %d connected, %d ended by the server", waited,
           crowd.established(), crowd.endedByServer());
}

void TestHttpFlood::oneAddressCannotTakeEveryThread()
{
    FunctionHandler handler(answerWithPath);
    TestServer server(&handler, {{"maxThreads", 10},
                                 {"readTimeout", 60000},
                                 {"keepAliveTimeout", 60000},
                                 {"maxConnectionsPerAddress", 3}});
    QVERIFY(server.isListening());

    const QHostAddress crowdAddress(QStringLiteral("127.0.0.2"));
    {
        SlowClients::Plan plan;
        plan.port = server.port();
        plan.kind = SlowClients::Idle;
        plan.source = crowdAddress;
        SlowClients crowd(plan);
        QTRY_VERIFY_WITH_TIMEOUT(crowd.settled(), 30000);
        // Three are held, the others are turned away as the listener gets
        // to them (on a busy machine some wait in the kernel's queue).
        QTRY_VERIFY_WITH_TIMEOUT(crowd.endedByServer() >= plan.count / 2, 30000);
        const tarnvik::HttpListener& listener = *server.listener();
        QCOMPARE(Access::handlerCount(listener) - Access::idleHandlerCount(listener), 3);

        // A visitor from another address finds threads free at once.
        RawClient visitor;
        QVERIFY(visitor.connectTo(server.port()));
        QVERIFY(visitor.send(visitorRequest));
        QCOMPARE(visitor.readUntilClosed(),
                 QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: "
                            "13\r\n\r\npath:/visitor"));
    }
    // The crowd is gone: its address gets its connections back.
    QVERIFY(msUntilServed(server.port(), 15000, crowdAddress) >= 0);
}

QTEST_GUILESS_MAIN(TestHttpFlood)
#include "tst_httpflood.moc"
