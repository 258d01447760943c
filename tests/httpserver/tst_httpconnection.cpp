/*
 * Runs a real HTTP server through TestServer and talks to it over raw sockets, comparing the exact
 * bytes of each answer. One handler, answer, picks its behaviour by request path, so each test
 * chooses what the page does by the path it sends. The tests cover refusal of oversized, broken
 * and ambiguous requests, keep-alive and pipelining, when the connection closes, how response
 * bodies are framed, exceptions in the handler, read time-outs, and clients that read slowly,
 * stall or leave mid-request.
 */
#include "functionhandler.h"
#include "httprequest.h"
#include "httprequesthandler.h"
#include "httpresponse.h"
#include "rawclient.h"
#include "testserver.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

#include <stdexcept>

using tarnvik::HttpRequest;
using tarnvik::HttpResponse;

namespace {

// The exact bytes written before the server closes on a request it stopped reading; neither answer
// has a Content-Length, so the close itself ends the body.
const QByteArray entityTooLarge =
    "HTTP/1.1 413 entity too large\r\nConnection: close\r\n\r\n413 Entity too large\r\n";
const QByteArray badRequest =
    "HTTP/1.1 400 bad request\r\nConnection: close\r\n\r\n400 Bad request\r\n";

// Filler that is not one repeated byte: byte i is 'a' plus 7i mod 26, e.g. i = 4 gives 28 mod 26 =
// 2, so 'c'.
QByteArray bigBody(int size)
{
    QByteArray body(size, '\0');
    for (int i = 0; i < size; ++i)
        body[i] = char('a' + (i * 7) % 26);
    return body;
}

// Answers by path, the way the tests need.
void answer(HttpRequest& request, HttpResponse& response)
{
    const QByteArray path = request.getPath();
    if (path == "/parts") {
        // Two writes, the last marked final, with no length set; the test expects this sent
        // chunked.
        response.write("ab");
        response.write("c", true);
    } else if (path == "/declared") {
        // Declares 5 and writes 2 + 3 = 5, so the answer is a plain length-framed one and the
        // connection stays open.
        response.setHeader("Content-Length", 5);
        response.write("he");
        response.write("llo");
    } else if (path == "/over") {
        // Writes 3 bytes against a declared 2; the test expects only "ab" and then a close.
        response.setHeader("Content-Length", 2);
        response.write("abc");
        response.write(QByteArray(), true);
    } else if (path == "/under") {
        // Returns after 3 of 10 declared bytes; the client gets those 3 and then a close.
        response.setHeader("Content-Length", 10);
        response.write("abc");
    } else if (path == "/selfclose") {
        // Setting Connection: close itself, the page gets neither a length nor chunks; the close
        // marks the end of the body.
        response.setHeader("Connection", "close");
        response.write("ab");
        response.write("c", true);
    } else if (path == "/echo") {
        response.write("body:" + request.getBody(), true);
    } else if (path == "/throw") {
        // Nothing is written before the throw; the test expects an empty 200 and a connection
        // still in use.
        throw std::runtime_error("broken page");
    } else if (path == "/big") {
        // Keeps writing until the client is gone or far more than buffers hold.
        const QByteArray piece(1 << 20, 'z');
        // In full that is 512 pieces of 1 MiB, 512 MiB in all.
        for (int i = 0; i < 512 && response.isConnected(); ++i)
            response.write(piece);
    } else if (path == "/stream") {
        // 16 MiB with its length declared first, written as 16 * 2^20 / 65536 = 256 pieces of 64
        // KiB.
        const QByteArray body = bigBody(16 << 20);
        response.setHeader("Content-Length", body.size());
        for (int offset = 0; offset < body.size(); offset += 65536)
            response.write(body.mid(offset, 65536));
    } else {
        // Only the path is echoed, so "/second?q=1" is answered "path:/second".
        response.write("path:" + path, true);
    }
}

QByteArray simpleResponse(const QByteArray& body)
{
    // The form of an answer made by one final write: status line, Content-Length and body.
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"
           + body;
}

// Retries until the server answers rather than turning the client away.
QByteArray firstServedResponse(quint16 port, const QByteArray& request)
{
    // If no 200 arrives within 30 s the last response comes back anyway, so the caller's QCOMPARE
    // shows what the server said.
    const QDeadlineTimer deadline(30000);
    QByteArray response;
    do {
        response = RawClient::exchange(port, request);
        if (response.startsWith("HTTP/1.1 200"))
            break;
        QThread::msleep(20); // pacing of the retries, not a wait for the condition
    } while (!deadline.hasExpired());
    return response;
}

} // namespace

class TestHttpConnection : public QObject
{
    Q_OBJECT
private slots:
    void defaultHandlerAnswers501();
    void abortedRequestsGet413_data();
    void abortedRequestsGet413();
    void ambiguousRequestsGet400_data();
    void ambiguousRequestsGet400();
    void repeatedEqualLengthIsOneLength();
    void keepAliveAndPipelining();
    void connectionClose_data();
    void connectionClose();
    void silentClose_data();
    void silentClose();
    void bodyFraming_data();
    void bodyFraming();
    void bodyLongerThanDeclared();
    void exceptionInHandler();
    void stalledClientFreesTheHandler();
    void slowReaderIsServedToTheEnd();
    void clientDisconnectsMidRequest();
};

void TestHttpConnection::defaultHandlerAnswers501()
{
    // The base handler answers 501 and logs a critical message for each request; there are two
    // requests, so there are two ignoreMessage calls.
    tarnvik::HttpRequestHandler handler;
    TestServer server(&handler);
    QVERIFY(server.isListening());
    QTest::ignoreMessage(QtCriticalMsg,
                         "HttpRequestHandler: you need to override the service() function");
    QTest::ignoreMessage(QtCriticalMsg,
                         "HttpRequestHandler: you need to override the service() function");
    RawClient client;
    QVERIFY(client.connectTo(server.port()));
    QVERIFY(client.send("GET /anything HTTP/1.1\r\nHost: x\r\n\r\n"));
    // The body "501 not implemented" is 19 bytes, and the same connection then takes a second
    // request.
    const QByteArray expected(
        "HTTP/1.1 501 not implemented\r\nContent-Length: 19\r\n\r\n501 not implemented");
    QCOMPARE(client.readResponse(), expected);
    QVERIFY(client.send("GET /again HTTP/1.1\r\n\r\n"));
    QCOMPARE(client.readResponse(), expected);
}

void TestHttpConnection::abortedRequestsGet413_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("warning");
    // A 17000-byte path goes past what the request reader accepts for one line.
    QTest::newRow("request line too long")
        << QByteArray("GET /") + QByteArray(17000, 'a') + " HTTP/1.1\r\n\r\n"
        << "HttpRequest: received too many bytes";
    // 17 lines of 10 + 1000 + 2 = 1012 bytes, 17204 bytes of headers in all.
    QTest::newRow("headers too long")
        << QByteArray("GET / HTTP/1.1\r\n")
               + QByteArray("X-Filler: ").append(QByteArray(1000, 'f')).append("\r\n").repeated(17)
               + "\r\n"
        << "HttpRequest: received too many bytes";
    // Refused from the declared length alone; no body is ever sent.
    QTest::newRow("declared body too large")
        << QByteArray("POST / HTTP/1.1\r\nContent-Length: 15990\r\n\r\n")
        << "HttpRequest: expected body is too large";
    // A broken first line is also answered 413, not 400.
    QTest::newRow("broken request line")
        << QByteArray("HELLO\r\n\r\n")
        << "HttpRequest: received broken HTTP request, invalid first line";
    // Multipart bodies have a limit of their own, which a declared 2000000 exceeds.
    QTest::newRow("multipart too large")
        << QByteArray("POST / HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=b\r\n"
                      "Content-Length: 2000000\r\n\r\n")
        << "HttpRequest: expected multipart body is too large";
}

void TestHttpConnection::abortedRequestsGet413()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, warning);
    FunctionHandler handler(answer);
    TestServer server(&handler);
    QVERIFY(server.isListening());
    // The expected warning must be logged, and it is kept out of the test output.
    QTest::ignoreMessage(QtWarningMsg, warning.toLatin1().constData());
    RawClient client;
    QVERIFY(client.connectTo(server.port()));
    QVERIFY(client.send(request));
    // Everything read up to the close must be the 413 answer and nothing else.
    QCOMPARE(client.readUntilClosed(), entityTooLarge);
    QVERIFY(client.isClosed());
}

void TestHttpConnection::ambiguousRequestsGet400_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("warning");
    // Where one body ends is what a proxy in front and this server must
    // agree on; a request that leaves it open to reading is refused.
    const QString lengths =
        QStringLiteral("HttpRequest: received broken HTTP request, conflicting content-length");
    const QString coding =
        QStringLiteral("HttpRequest: received broken HTTP request, transfer-encoding");
    // Two differing lengths are refused whatever the letter case of the header names.
    QTest::newRow("two lengths") << QByteArray(
        "POST /echo HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n"
        "hello!") << lengths;
    QTest::newRow("two lengths, other letter case")
        << QByteArray("POST /echo HTTP/1.1\r\ncontent-length: 6\r\nCONTENT-LENGTH: 5\r\n\r\n"
                      "hello!")
        << lengths;
    // Any Transfer-Encoding is refused, so the GET /smuggled after the chunked body is never
    // served.
    QTest::newRow("chunked body") << QByteArray(
        "POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
        "5\r\nhello\r\n0\r\n\r\nGET /smuggled HTTP/1.1\r\n\r\n")
                                  << coding;
    QTest::newRow("chunked beside a length")
        << QByteArray("POST /echo HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: "
                      "chunked\r\n\r\nhello")
        << coding;
    QTest::newRow("any coding") << QByteArray(
        "GET /x HTTP/1.1\r\nTransfer-Encoding: identity\r\n\r\n")
                                << coding;
    const QString length =
        QStringLiteral("HttpRequest: received broken HTTP request, invalid content-length");
    // Only plain decimal digits are accepted as a length: no sign and no hexadecimal.
    QTest::newRow("length with a plus sign")
        << QByteArray("POST /echo HTTP/1.1\r\nContent-Length: +5\r\n\r\nhello") << length;
    QTest::newRow("length with a minus sign")
        << QByteArray("POST /echo HTTP/1.1\r\nContent-Length: -5\r\n\r\nhello") << length;
    QTest::newRow("length in hexadecimal")
        << QByteArray("POST /echo HTTP/1.1\r\nContent-Length: 0x5\r\n\r\nhello") << length;
    const QString colon =
        QStringLiteral("HttpRequest: received broken HTTP request, white space before a colon");
    // White space between a header name and its colon, space or tab, is refused.
    QTest::newRow("space before a colon")
        << QByteArray("POST /echo HTTP/1.1\r\nContent-Length : 5\r\n\r\nhello") << colon;
    QTest::newRow("tab before a colon")
        << QByteArray("GET /x HTTP/1.1\r\nHost\t: x\r\n\r\n") << colon;
}

void TestHttpConnection::ambiguousRequestsGet400()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, warning);
    FunctionHandler handler(answer);
    TestServer server(&handler);
    QVERIFY(server.isListening());
    QTest::ignoreMessage(QtWarningMsg, warning.toLatin1().constData());
    RawClient client;
    QVERIFY(client.connectTo(server.port()));
    QVERIFY(client.send(request));
    QCOMPARE(client.readUntilClosed(), badRequest);
    QVERIFY(client.isClosed());
}

void TestHttpConnection::repeatedEqualLengthIsOneLength()
{
    FunctionHandler handler(answer);
    TestServer server(&handler);
    QVERIFY(server.isListening());
    RawClient client;
    QVERIFY(client.connectTo(server.port()));
    // Two equal lengths are one length, so the body is read as the 5 bytes "hello".
    QVERIFY(client.send("POST /echo HTTP/1.1\r\nContent-Type: text/plain\r\nContent-Length: "
                        "5\r\nContent-Length: 5\r\n\r\nhello"));
    QCOMPARE(client.readResponse(), simpleResponse("body:hello"));
}

void TestHttpConnection::keepAliveAndPipelining()
{
    FunctionHandler handler(answer);
    TestServer server(&handler);
    QVERIFY(server.isListening());
    RawClient client;
    QVERIFY(client.connectTo(server.port()));
    // Both requests arrive in one send and are answered in order on the same connection.
    QVERIFY(client.send(
        "GET /first HTTP/1.1\r\nHost: x\r\n\r\nGET /second?q=1 HTTP/1.1\r\nHost: x\r\n\r\n"));
    QCOMPARE(client.readResponse(), simpleResponse("path:/first"));
    QCOMPARE(client.readResponse(), simpleResponse("path:/second"));
    QVERIFY(!client.isClosed());
    QVERIFY(client.send("GET /third HTTP/1.1\r\n\r\n"));
    QCOMPARE(client.readResponse(), simpleResponse("path:/third"));
    // Nothing is left over after the three answers.
    QCOMPARE(client.buffered(), QByteArray());
}

void TestHttpConnection::connectionClose_data()
{
    QTest::addColumn<QByteArray>("request");
    // HTTP/1.0 closes even when it asks for keep-alive, and the close token is matched in any
    // letter case; the answer then carries Connection: close.
    QTest::newRow("HTTP/1.0") << QByteArray("GET /x HTTP/1.0\r\n\r\n");
    QTest::newRow("HTTP/1.0 asking for keep-alive")
        << QByteArray("GET /x HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
    QTest::newRow("close") << QByteArray("GET /x HTTP/1.1\r\nConnection: close\r\n\r\n");
    QTest::newRow("CLOSE") << QByteArray("GET /x HTTP/1.1\r\nconnection: CLOSE\r\n\r\n");
    QTest::newRow("Close") << QByteArray("GET /x HTTP/1.1\r\nCONNECTION: Close\r\n\r\n");
}

void TestHttpConnection::connectionClose()
{
    QFETCH(QByteArray, request);
    FunctionHandler handler(answer);
    TestServer server(&handler);
    QVERIFY(server.isListening());
    RawClient client;
    QVERIFY(client.connectTo(server.port()));
    // The second request must never be answered: the connection ends first.
    QVERIFY(client.send(request + "GET /late HTTP/1.1\r\n\r\n"));
    QCOMPARE(
        client.readUntilClosed(),
        QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 7\r\n\r\npath:/x"));
    QVERIFY(client.isClosed());
}

void TestHttpConnection::silentClose_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("expected");
    // Under a 300 ms read time-out, an unfinished or idle connection is closed, with anything sent
    // already the only bytes received.
    QTest::newRow("nothing sent") << QByteArray() << QByteArray();
    QTest::newRow("half a request line") << QByteArray("GET /x HT") << QByteArray();
    // Lines ended by bare line feeds never finish the header block, so this times out like an
    // unfinished request.
    QTest::newRow("bare line feeds") << QByteArray("GET / HTTP/1.1\nHost: x\n\n") << QByteArray();
    QTest::newRow("body shorter than declared")
        << QByteArray("POST /echo HTTP/1.1\r\nContent-Length: 10\r\n\r\nhello") << QByteArray();
    QTest::newRow("idle after a response")
        << QByteArray("GET /idle HTTP/1.1\r\n\r\n") << simpleResponse("path:/idle");
}

void TestHttpConnection::silentClose()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, expected);
    FunctionHandler handler(answer);
    // With readTimeout at 300 ms each row closes quickly; the 30 s wait below is only an upper
    // bound.
    TestServer server(&handler, {{"readTimeout", 300}});
    QVERIFY(server.isListening());
    RawClient client;
    QVERIFY(client.connectTo(server.port()));
    if (!request.isEmpty())
        QVERIFY(client.send(request));
    QVERIFY(client.waitForClosed(30000));
    QCOMPARE(client.readUntilClosed(0), expected);
}

void TestHttpConnection::bodyFraming_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("keptOpen");
    // keptOpen marks answers whose end the client can find, so a second request can follow on the
    // same connection.
    QTest::newRow("one write") << QByteArray("/one") << simpleResponse("path:/one") << true;
    QTest::newRow("several writes")
        << QByteArray("/parts")
        << QByteArray(
               "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n1\r\nc\r\n0\r\n\r\n")
        << true;
    QTest::newRow("declared length") << QByteArray("/declared") << simpleResponse("hello") << true;
    QTest::newRow("more than declared")
        << QByteArray("/over") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nab")
        << false;
    QTest::newRow("less than declared")
        << QByteArray("/under") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc")
        << false;
    QTest::newRow("no length information")
        << QByteArray("/selfclose") << QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nabc")
        << false;
}

void TestHttpConnection::bodyFraming()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, expected);
    QFETCH(bool, keptOpen);
    FunctionHandler handler(answer);
    TestServer server(&handler);
    QVERIFY(server.isListening());
    RawClient client;
    QVERIFY(client.connectTo(server.port()));
    QVERIFY(client.send("GET " + path + " HTTP/1.1\r\n\r\n"));
    // Open answers are read by their framing; the others only end when the server closes.
    if (keptOpen) {
        QCOMPARE(client.readResponse(), expected);
        QVERIFY(client.send("GET /next HTTP/1.1\r\n\r\n"));
        QCOMPARE(client.readResponse(), simpleResponse("path:/next"));
    } else {
        QCOMPARE(client.readUntilClosed(), expected);
        QVERIFY(client.isClosed());
    }
}

void TestHttpConnection::bodyLongerThanDeclared()
{
    FunctionHandler handler(answer);
    TestServer server(&handler);
    QVERIFY(server.isListening());
    QTest::ignoreMessage(QtWarningMsg,
                         "HttpRequest: received broken HTTP request, invalid first line");
    RawClient client;
    QVERIFY(client.connectTo(server.port()));
    QVERIFY(
        client.send("POST /echo HTTP/1.1\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\n"
                    "helloXYZ\r\n"));
    // The "XYZ\r\n" after the 5-byte body is read as the next request line, which is broken, so
    // the echo answer comes first and the 413 after it.
    QCOMPARE(client.readUntilClosed(), simpleResponse("body:hello") + entityTooLarge);
}

void TestHttpConnection::exceptionInHandler()
{
    FunctionHandler handler(answer);
    TestServer server(&handler);
    QVERIFY(server.isListening());
    // The pattern skips over the handler's address in the log line.
    QTest::ignoreMessage(
        QtCriticalMsg, QRegularExpression("^HttpConnectionHandler \\(0x[0-9a-f]+\\): An uncatched "
                                          "exception occured in the request handler$"));
    RawClient client;
    QVERIFY(client.connectTo(server.port()));
    QVERIFY(client.send("GET /throw HTTP/1.1\r\n\r\n"));
    // After the throw the client still gets an empty 200, and the connection keeps serving.
    QCOMPARE(client.readResponse(), simpleResponse(QByteArray()));
    QVERIFY(client.send("GET /after HTTP/1.1\r\n\r\n"));
    QCOMPARE(client.readResponse(), simpleResponse("path:/after"));
}

void TestHttpConnection::stalledClientFreesTheHandler()
{
    FunctionHandler handler(answer);
    // With one worker thread, a stalled client holds the only handler until the 300 ms read
    // time-out lets it go.
    TestServer server(&handler, {{"readTimeout", 300}, {"maxThreads", 1}});
    QVERIFY(server.isListening());
    RawClient stalled;
    QVERIFY(stalled.connectTo(server.port()));
    // With a small buffer the /big writes fill the socket buffers and stall.
    stalled.socket()->setReadBufferSize(4096); // takes almost nothing in
    QVERIFY(stalled.send("GET /big HTTP/1.1\r\n\r\n"));

    // The only handler is stuck with the stalled client until it gives up.
    const QByteArray served = firstServedResponse(server.port(), "GET /free HTTP/1.1\r\n\r\n");
    QCOMPARE(served, simpleResponse("path:/free"));

    // A size of 0 lifts the limit so the socket can take in what was sent before the close.
    stalled.socket()->setReadBufferSize(0);
    QVERIFY(stalled.waitForClosed(30000));
    const QByteArray received = stalled.readUntilClosed(0);
    QVERIFY(received.startsWith("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"));
    // Less than the full 512 MiB and no closing zero-length chunk, so the server gave up mid-body.
    QVERIFY(received.size() < 512 * (1 << 20)); // cut off, not served to the end
    QVERIFY(!received.endsWith("0\r\n\r\n"));
}

void TestHttpConnection::slowReaderIsServedToTheEnd()
{
    FunctionHandler handler(answer);
    // Each pause between reads stays far under the 5 s read time-out, so the server keeps sending.
    TestServer server(&handler, {{"readTimeout", 5000}});
    QVERIFY(server.isListening());
    RawClient client;
    QVERIFY(client.connectTo(server.port()));
    client.socket()->setReadBufferSize(256 * 1024);
    QVERIFY(client.send("GET /stream HTTP/1.1\r\n\r\n"));
    const QByteArray body = bigBody(16 << 20);
    const QByteArray head =
        "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    QByteArray received;
    const QDeadlineTimer deadline(120000);
    // Up to 120 s for a reader taking at most 256 KiB every few milliseconds.
    while (received.size() < head.size() + body.size() && !deadline.hasExpired()) {
        if (client.socket()->bytesAvailable() == 0 && !client.socket()->waitForReadyRead(1000))
            continue;
        received.append(client.socket()->read(256 * 1024));
        QThread::msleep(5); // a reader that keeps up, but slowly
    }
    QCOMPARE(received.size(), head.size() + body.size());
    QVERIFY(received.startsWith(head));
    // Comparing hashes gives 16-byte values on a mismatch instead of two 16 MiB arrays.
    QCOMPARE(QCryptographicHash::hash(received.mid(head.size()), QCryptographicHash::Md5),
             QCryptographicHash::hash(body, QCryptographicHash::Md5));
    // The connection is still usable after the full streamed body.
    QVERIFY(client.send("GET /more HTTP/1.1\r\n\r\n"));
    QCOMPARE(client.readResponse(), simpleResponse("path:/more"));
}

void TestHttpConnection::clientDisconnectsMidRequest()
{
    FunctionHandler handler(answer);
    // maxThreads 1 means the next client is served only once the leaving client's handler is free.
    TestServer server(&handler, {{"maxThreads", 1}});
    QVERIFY(server.isListening());
    {
        RawClient leaving;
        QVERIFY(leaving.connectTo(server.port()));
        // Declares 100 bytes, sends 3, then disconnects while the server is still waiting for the
        // rest.
        QVERIFY(leaving.send("POST /echo HTTP/1.1\r\nContent-Length: 100\r\n\r\nabc"));
        leaving.close();
    }
    // With the default 10 s read time-out, only the disconnect can free the handler this soon.
    const QDeadlineTimer deadline(8000);
    QByteArray response;
    do {
        // Retries without a pause until a 200 arrives or 8 s have passed.
        response = RawClient::exchange(server.port(), "GET /back HTTP/1.1\r\n\r\n");
    } while (!response.startsWith("HTTP/1.1 200") && !deadline.hasExpired());
    QCOMPARE(response, simpleResponse("path:/back"));
}

QTEST_GUILESS_MAIN(TestHttpConnection)
#include "tst_httpconnection.moc"
