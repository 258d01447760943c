/*
 * Checks the bytes HttpResponse puts on a real socket, and how HttpCookie renders, parses and
 * splits cookie text. Each row of writesResponses holds a Script, a lambda that drives one
 * response. onTheWire runs that script over a connected SocketPair, closes the server side and
 * gathers everything the client received, so one expected string covers the status line, the
 * headers and the body framing together. The two stall tests build their own pair with a one-byte
 * client read buffer and a 300 ms response timeout, so that writes back up. The cookie tests
 * compare rendered text and parsed fields against fixed strings.
 */
#include "httpcookie.h"
#include "httpresponse.h"
#include "socketpair.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QtTest>

#include <functional>

using tarnvik::HttpCookie;
using tarnvik::HttpResponse;

using Script = std::function<void(HttpResponse&)>;
// Registering Script and HttpCookie as metatypes lets QTest store them in data columns and hand
// them back through QFETCH.
Q_DECLARE_METATYPE(Script)
Q_DECLARE_METATYPE(HttpCookie)

namespace {

// Runs the script on a response over a real socket and returns the bytes the client got.
QByteArray onTheWire(const Script& script, bool* mismatch = nullptr)
{
    // Every call builds a fresh pair, so no row can see bytes left over from another row.
    SocketPair pair;
    // The marker text can never equal an expected response, so the caller's QCOMPARE fails and
    // shows why, rather than waiting on a dead socket.
    if (!pair.isConnected())
        return "no connection";
    // The stall tests lower this second argument to 300 so that a stalled reader ends the
    // connection quickly. At 10000 it stays out of the way of a normal exchange.
    HttpResponse response(pair.server(), 10000);
    script(response);
    // The flag is read right after the script returns, so it reflects only what the script wrote.
    if (mismatch)
        *mismatch = response.lengthMismatch();
    // Closing after the response marks the end of what was sent.
    pair.server()->disconnectFromHost();
    // disconnectFromHost may return before pending bytes are written. Waiting here lets them reach
    // the client before the client is drained.
    if (pair.server()->state() != QAbstractSocket::UnconnectedState)
        pair.server()->waitForDisconnected(15000);
    // The loop appends whatever has arrived. It stops once the client leaves ConnectedState, which
    // means the server's close got through, or when the 15 s deadline expires.
    QByteArray received;
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        received.append(pair.client()->readAll());
        if (pair.client()->state() != QAbstractSocket::ConnectedState)
            break;
        // The wait is clamped to at least 1 ms, so a deadline that is about to expire still yields
        // a real wait, never a zero one.
        pair.client()->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    // This last readAll picks up bytes that arrived together with the close, after the loop's
    // final read.
    return received + pair.client()->readAll();
}

} // namespace

// Qt pairs each _data slot with the test slot of the same name and runs that test once per row it
// adds.
class TestHttpResponse : public QObject
{
    Q_OBJECT
private slots:
    void writesResponses_data();
    void writesResponses();
    void writeAfterLastPartIsIgnored();
    void stalledReaderAbortsTheConnection();
    void heldOutputIgnoresAStalledReader();
    void cookieRendering_data();
    void cookieRendering();
    void cookieParsing();
    void splitCSV_data();
    void splitCSV();
};

// The mismatch column is the value that lengthMismatch() is expected to report once the script has
// run.
void TestHttpResponse::writesResponses_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("mismatch");

    // The second argument true marks the last part. When that comes on the first write, the whole
    // body is known at once, so it goes out with Content-Length instead of chunks.
    QTest::newRow("one write gets a length")
        << Script([](HttpResponse& r) { r.write("hello", true); })
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello") << false;
    // Each chunk is its size, CRLF, its data and CRLF; a zero-size chunk and an empty line end the
    // body. So "ab" becomes "2\r\nab\r\n".
    QTest::newRow("several writes are chunked")
        << Script([](HttpResponse& r) {
               r.write("ab");
               r.write("c", true);
           })
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                      "2\r\nab\r\n1\r\nc\r\n0\r\n\r\n")
        << false;
    // 300 bytes is 0x12c, written in lower case. An empty write marked last adds no data chunk,
    // only the terminating "0\r\n\r\n".
    QTest::newRow("chunk sizes in lower-case hex")
        << Script([](HttpResponse& r) {
               r.write(QByteArray(300, 'x'));
               r.write(QByteArray(), true);
           })
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n12c\r\n")
               + QByteArray(300, 'x') + "\r\n0\r\n\r\n"
        << false;
    // With Connection: close the body goes out raw, because closing the socket marks its end. No
    // length is needed.
    QTest::newRow("connection close is not chunked") << Script([](HttpResponse& r) {
        r.setHeader("Connection", "close");
        r.write("ab");
        r.write("c", true);
    }) << QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nabc")
                                                     << false;
    // The close value is matched without regard to letter case, yet the header is sent back
    // exactly as it was set.
    QTest::newRow("connection close in lower case and any letter case")
        << Script([](HttpResponse& r) {
               r.setHeader("connection", "ClOsE");
               r.write("ab");
               r.write("c", true);
           })
        << QByteArray("HTTP/1.1 200 OK\r\nconnection: ClOsE\r\n\r\nabc") << false;
    // Headers come out sorted by name bytes, not in the order they were set. "Cache-Control" sorts
    // before "Content-Length" ('a' < 'o'), and "Content-L" sorts before "Content-T". An int value
    // is written in decimal.
    QTest::newRow("headers in byte order")
        << Script([](HttpResponse& r) {
               r.setHeader("Content-Type", "text/plain");
               r.setHeader("Cache-Control", "max-age=60");
               r.setHeader("X-Number", 42);
               r.write("hi", true);
           })
        << QByteArray("HTTP/1.1 200 OK\r\nCache-Control: max-age=60\r\nContent-Length: 2\r\n"
                      "Content-Type: text/plain\r\nX-Number: 42\r\n\r\nhi")
        << false;
    // The reason phrase is sent as given. An empty last write still gets Content-Length: 0.
    QTest::newRow("status and empty body") << Script([](HttpResponse& r) {
        r.setStatus(404, "not found");
        r.write(QByteArray(), true);
    }) << QByteArray("HTTP/1.1 404 not found\r\nContent-Length: 0\r\n\r\n")
                                           << false;
    // The response is 303 with a Location header and the 8-byte body "Redirect", all sent in a
    // single write.
    QTest::newRow("redirect")
        << Script([](HttpResponse& r) { r.redirect("/login"); })
        << QByteArray(
               "HTTP/1.1 303 See Other\r\nContent-Length: 8\r\nLocation: /login\r\n\r\nRedirect")
        << false;
    // Set-Cookie headers are sorted by cookie name. A later cookie with the same name replaces the
    // earlier one, and a cookie with an empty name is not sent. A max-age of 0 writes no Max-Age
    // attribute, and Version=1 is always appended.
    QTest::newRow("cookies by name, last of a name wins, nameless dropped")
        << Script([](HttpResponse& r) {
               r.setCookie(HttpCookie("b", "1", 0));
               r.setCookie(HttpCookie("a", "first", 0));
               r.setCookie(HttpCookie("a", "second", 0, "/"));
               r.setCookie(HttpCookie("", "nameless", 0));
               r.write("x", true);
           })
        << QByteArray(
               "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n"
               "Set-Cookie: a=second; Path=/; Version=1\r\nSet-Cookie: b=1; Version=1\r\n\r\nx")
        << false;
    // When the script has declared a length, several writes stay unchunked and are sent back to
    // back.
    QTest::newRow("declared length in several writes is not chunked")
        << Script([](HttpResponse& r) {
               r.setHeader("Content-Length", 5);
               r.write("he");
               r.write("llo");
               r.write(QByteArray(), true);
           })
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello") << false;
    // The body is cut at the declared 4 bytes: "abc" plus the "d" of "defg", with "efg" dropped.
    // The shortfall is reported through the mismatch flag, not through the bytes.
    QTest::newRow("never more than declared") << Script([](HttpResponse& r) {
        r.setHeader("Content-Length", 4);
        r.write("abc");
        r.write("defg", true);
    }) << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcd")
                                              << true;
    // A short body is sent as it is, with the script's lower-case header kept, and the mismatch
    // flag is set.
    QTest::newRow("less than declared") << Script([](HttpResponse& r) {
        r.setHeader("content-length", "10");
        r.write("abc");
        r.write(QByteArray(), true);
    }) << QByteArray("HTTP/1.1 200 OK\r\ncontent-length: 10\r\n\r\nabc")
                                        << true;
    // A single last write replaces the declared 10 with the real length, 3. The header is
    // rewritten as "Content-Length" and no mismatch is reported.
    QTest::newRow("one write replaces a declared length") << Script([](HttpResponse& r) {
        r.setHeader("content-length", "10");
        r.write("abc", true);
    }) << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc")
                                                          << false;
    // A negative declared length is not used and its header is not sent, so several writes fall
    // back to chunked framing.
    QTest::newRow("unusable declared length falls back to chunks") << Script([](HttpResponse& r) {
        r.setHeader("Content-Length", "-3");
        r.write("ab");
        r.write(QByteArray(), true);
    }) << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n")
                                                                   << false;
    // Held output uses the same framing it would have had without holding; only the moment it is
    // sent changes.
    QTest::newRow("held output goes out as written")
        << Script([](HttpResponse& r) {
               r.holdOutput();
               r.write("ab");
               r.write("c", true);
               r.sendHeldOutput();
           })
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                      "2\r\nab\r\n1\r\nc\r\n0\r\n\r\n")
        << false;
    // A redirect made while output is held still counts as one write and keeps its Content-Length.
    QTest::newRow("held single write keeps its length")
        << Script([](HttpResponse& r) {
               r.holdOutput();
               r.redirect("/left");
               r.sendHeldOutput();
           })
        << QByteArray("HTTP/1.1 303 See Other\r\nContent-Length: 8\r\nLocation: /left\r\n\r\n"
                      "Redirect")
        << false;
}

// actualMismatch starts as the opposite of the expected value. If onTheWire returns before setting
// it, as it does without a connection, the second QCOMPARE fails too.
void TestHttpResponse::writesResponses()
{
    QFETCH(Script, script);
    QFETCH(QByteArray, expected);
    QFETCH(bool, mismatch);
    bool actualMismatch = !mismatch;
    QCOMPARE(onTheWire(script, &actualMismatch), expected);
    QCOMPARE(actualMismatch, mismatch);
}

// ignoreMessage both expects the warning and keeps it out of the log. QTest fails the test if the
// warning never comes.
void TestHttpResponse::writeAfterLastPartIsIgnored()
{
    QTest::ignoreMessage(QtWarningMsg, "HttpResponse: write after the last part ignored");
    const QByteArray wire = onTheWire([](HttpResponse& r) {
        r.write("one", true);
        // The first write, marked last, already completes the response; the second write is only
        // warned about and adds nothing on the wire.
        QVERIFY(r.hasSentLastPart());
        r.write("two", true);
    });
    QCOMPARE(wire, QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\none"));
}

// The server keeps writing 1 MiB pieces to a client that takes nothing in. The response must give
// up on its 300 ms timeout and close the socket.
void TestHttpResponse::stalledReaderAbortsTheConnection()
{
    SocketPair pair;
    QVERIFY(pair.isConnected());
    pair.client()->setReadBufferSize(1); // the client takes nothing in
    HttpResponse response(pair.server(), 300);
    // At most 256 MiB is written. The loop stops as soon as the response reports that it is no
    // longer connected.
    const QByteArray piece(1 << 20, 'z');
    // Far more than any socket buffers hold; nobody reads it.
    for (int i = 0; i < 256 && response.isConnected(); ++i)
        response.write(piece);
    QVERIFY(!response.isConnected());
    // Giving up closes the underlying socket as well, not only the response's own state.
    QCOMPARE(pair.server()->state(), QAbstractSocket::UnconnectedState);
}

// While output is held, nothing waits for the reader, however much is
// written; the wait (and the give-up) comes only when it is sent.
void TestHttpResponse::heldOutputIgnoresAStalledReader()
{
    SocketPair pair;
    QVERIFY(pair.isConnected());
    // Same stalled client as in the test above, so that any wait for the reader would run into the
    // 300 ms give-up.
    pair.client()->setReadBufferSize(1);
    HttpResponse response(pair.server(), 300);
    response.holdOutput();
    const QByteArray piece(1 << 20, 'z');
    // 64 MiB is kept by the response. bytesToWrite of 0 then shows that none of it reached the
    // socket.
    for (int i = 0; i < 64; ++i)
        response.write(piece);
    response.write(QByteArray(), true);
    QVERIFY(response.isConnected());
    QCOMPARE(pair.server()->bytesToWrite(), qint64(0));
    // Only now does the data meet the stalled reader, and the response drops the connection.
    response.sendHeldOutput();
    QVERIFY(!response.isConnected());
}

// Each row pairs a cookie with the exact text that toByteArray must produce.
void TestHttpResponse::cookieRendering_data()
{
    QTest::addColumn<HttpCookie>("cookie");
    QTest::addColumn<QByteArray>("rendered");
    QTest::newRow("name value max-age path")
        << HttpCookie("sid", "42", 3600, "/")
        << QByteArray("sid=42; Max-Age=3600; Path=/; Version=1");
    // Attributes always come out in one fixed order, whatever the constructor order: Comment,
    // Domain, Max-Age, Path, Secure, HttpOnly, SameSite, then Version. A negative Max-Age is
    // written as it is.
    QTest::newRow("all attributes in order")
        << HttpCookie("n", "v", -1, "/p", "c", "example.org", true, true, "Lax")
        << QByteArray("n=v; Comment=c; Domain=example.org; Max-Age=-1; Path=/p; Secure; HttpOnly; "
                      "SameSite=Lax; Version=1");
    // A default cookie still renders the '=' and the version.
    QTest::newRow("defaults") << HttpCookie() << QByteArray("=; Version=1");
    // A version read from cookie text is kept, not replaced by 1.
    QTest::newRow("parsed version kept")
        << HttpCookie(QByteArray("a=b; Version=0")) << QByteArray("a=b; Version=0");
}

void TestHttpResponse::cookieRendering()
{
    QFETCH(HttpCookie, cookie);
    QFETCH(QByteArray, rendered);
    QCOMPARE(cookie.toByteArray(), rendered);
}

void TestHttpResponse::cookieParsing()
{
    // An unknown attribute only raises this warning; parsing goes on with the attributes that
    // follow it.
    QTest::ignoreMessage(QtWarningMsg, "HttpCookie: Ignoring unknown foo=bar");
    const HttpCookie cookie(QByteArray("id=5; Path=/x; Secure; foo=bar; Max-Age=oops; HttpOnly; "
                                       "SameSite=Strict; Domain=d; Comment=hello"));
    QCOMPARE(cookie.getName(), QByteArray("id"));
    QCOMPARE(cookie.getValue(), QByteArray("5"));
    QCOMPARE(cookie.getPath(), QByteArray("/x"));
    QVERIFY(cookie.getSecure());
    QVERIFY(cookie.getHttpOnly());
    // "oops" is not a number, so the max-age stays at 0.
    QCOMPARE(cookie.getMaxAge(), 0);
    QCOMPARE(cookie.getSameSite(), QByteArray("Strict"));
    QCOMPARE(cookie.getDomain(), QByteArray("d"));
    QCOMPARE(cookie.getComment(), QByteArray("hello"));
    // No Version attribute was given, so the parsed cookie reports 1.
    QCOMPARE(cookie.getVersion(), 1);

    // A copy keeps every parsed field. Only the changed fields differ in the rendering, and Secure
    // drops out once it is set to false.
    HttpCookie changed(cookie);
    changed.setValue("6");
    changed.setSecure(false);
    changed.setMaxAge(10);
    QCOMPARE(changed.toByteArray(),
             QByteArray("id=6; Comment=hello; Domain=d; Max-Age=10; Path=/x; HttpOnly; "
                        "SameSite=Strict; Version=1"));
}

// Parts are split on ';' only. Each part is trimmed, quotes are removed, and empty parts are
// dropped.
void TestHttpResponse::splitCSV_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QList<QByteArray>>("parts");
    QTest::newRow("simple") << QByteArray("a=1; b=2") << QList<QByteArray>{"a=1", "b=2"};
    QTest::newRow("quoted semicolon")
        << QByteArray("a=1; b=\"x;y\"; a=3") << QList<QByteArray>{"a=1", "b=x;y", "a=3"};
    QTest::newRow("comma is ordinary") << QByteArray("a=1,2;b") << QList<QByteArray>{"a=1,2", "b"};
    // Runs of spaces and doubled separators yield no parts of their own.
    QTest::newRow("empty parts dropped") << QByteArray(" ; a ;; ") << QList<QByteArray>{"a"};
    QTest::newRow("nothing") << QByteArray() << QList<QByteArray>();
}

void TestHttpResponse::splitCSV()
{
    QFETCH(QByteArray, source);
    QFETCH(QList<QByteArray>, parts);
    QCOMPARE(HttpCookie::splitCSV(source), parts);
}

// QTEST_GUILESS_MAIN supplies a main that runs the tests under a QCoreApplication. The moc include
// is needed because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestHttpResponse)
#include "tst_httpresponse.moc"
