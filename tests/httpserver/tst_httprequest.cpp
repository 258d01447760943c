/*
 * Tests HttpRequest parsing by pushing raw bytes through a real socket pair and calling
 * readFromSocket: the request line, decoded path and parameters, headers with folding and repeats,
 * cookies, URL decoding, and the state a request ends in for broken or oversized input. Size
 * limits come from a "listener" group in a real INI file, as the server reads them. feed reads
 * only while bytes wait and the request is neither complete nor aborted, so a test can feed a
 * request in pieces and watch it stay in waitForRequest or waitForBody.
 */
#include "httprequest.h"
#include "socketpair.h"

#include <QDeadlineTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using tarnvik::HttpRequest;

// Needed so the status enum can be a data column read with QFETCH.
Q_DECLARE_METATYPE(HttpRequest::RequestStatus)

namespace {

using Pairs = QList<QPair<QByteArray, QByteArray>>;

// Request limits in a real INI file, as the server reads them.
class ListenerSettings
{
public:
    // The states test lowers maxRequestSize; the multipart limit stays at its default in every
    // test here.
    explicit ListenerSettings(int maxRequestSize = 16000, int maxMultiPartSize = 1000000)
    {
        const QString file = dir.filePath(QStringLiteral("config.ini"));
        {
            // Written in its own scope so the file is complete before the reader opens it.
            QSettings writer(file, QSettings::IniFormat);
            writer.setValue(QStringLiteral("listener/maxRequestSize"), maxRequestSize);
            writer.setValue(QStringLiteral("listener/maxMultiPartSize"), maxMultiPartSize);
        }
        settings.reset(new QSettings(file, QSettings::IniFormat));
        settings->beginGroup(QStringLiteral("listener"));
    }
    const QSettings* get() const { return settings.get(); }

private:
    // Declared before settings, so the reader is destroyed before the directory and its file are
    // removed.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
};

// Feeds the bytes through a real socket until the request is done or starves.
void feed(HttpRequest& request, SocketPair& pair, const QByteArray& bytes)
{
    QVERIFY(pair.deliver(bytes));
    // readFromSocket may take only part of the buffer per call, hence the loop; it stops at
    // complete so bytes of a following request stay in the socket, and on an empty buffer so a
    // waiting request keeps its state.
    while (pair.server()->bytesAvailable() > 0 && request.getStatus() != HttpRequest::complete
           && request.getStatus() != HttpRequest::abort) {
        request.readFromSocket(pair.server());
    }
}

} // namespace

class TestHttpRequest : public QObject
{
    Q_OBJECT
private slots:
    void parsesRequests_data();
    void parsesRequests();
    void headers();
    void cookies();
    void urlDecode_data();
    void urlDecode();
    void states_data();
    void states();
    void bodyComesInPieces();
};

void TestHttpRequest::parsesRequests_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<Pairs>("parameters"); // name, getParameter
    QTest::addColumn<QByteArray>("body");

    // %20 and %41 are decoded and '+' becomes a space; "z" is absent from the query, so its value
    // is empty.
    QTest::newRow("decoded path and query")
        << QByteArray("GET /a%20b?x=1&y=%41+B HTTP/1.1\r\nHost: h\r\n\r\n") << QByteArray("GET")
        << QByteArray("/a b") << QByteArray("HTTP/1.1")
        << Pairs{{"x", "1"}, {"y", "A B"}, {"z", ""}} << QByteArray();
    // A name without '=' gets an empty value, and the empty piece between "&&" adds nothing.
    QTest::newRow("flag without value")
        << QByteArray("GET /p?flag&&k=v HTTP/1.1\r\n\r\n") << QByteArray("GET") << QByteArray("/p")
        << QByteArray("HTTP/1.1") << Pairs{{"flag", ""}, {"k", "v"}} << QByteArray();
    // %25 gives '%', and the resulting "%41" is not decoded a second time.
    QTest::newRow("escaped percent is decoded once")
        << QByteArray("GET /?v=%2541 HTTP/1.0\r\n\r\n") << QByteArray("GET") << QByteArray("/")
        << QByteArray("HTTP/1.0") << Pairs{{"v", "%41"}} << QByteArray();
    // 'a' is in both query and body and the body's value is returned, while 'q' from the query
    // stays; the 13 bytes are exactly "a=body&b=%7e2", and %7e gives '~'.
    QTest::newRow("urlencoded body wins over query")
        << QByteArray(
               "POST /f?a=query&q=1 HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
               "Content-Length: 13\r\n\r\na=body&b=%7e2")
        << QByteArray("POST") << QByteArray("/f") << QByteArray("HTTP/1.1")
        << Pairs{{"a", "body"}, {"q", "1"}, {"b", "~2"}} << QByteArray("a=body&b=%7e2");
    // Without a Content-Type the body is still parsed as form data.
    QTest::newRow("body without content type is form data")
        << QByteArray("POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nk=v") << QByteArray("POST")
        << QByteArray("/") << QByteArray("HTTP/1.1") << Pairs{{"k", "v"}} << QByteArray("k=v");
    // text/plain is not parsed for parameters, so 'k' is empty although the body reads "k=v".
    QTest::newRow("other body type stays raw")
        << QByteArray("POST / HTTP/1.1\r\nContent-Type: text/plain\r\nContent-Length: 3\r\n\r\nk=v")
        << QByteArray("POST") << QByteArray("/") << QByteArray("HTTP/1.1") << Pairs{{"k", ""}}
        << QByteArray("k=v");
    // With a zero length the request is complete at the empty line without waiting for a body.
    QTest::newRow("content-length zero completes at the empty line")
        << QByteArray("POST /z HTTP/1.1\r\nContent-Length: 0\r\n\r\n") << QByteArray("POST")
        << QByteArray("/z") << QByteArray("HTTP/1.1") << Pairs() << QByteArray();
    QTest::newRow("leading empty lines are skipped")
        << QByteArray("\r\n\r\nGET /x HTTP/1.1\r\n\r\n") << QByteArray("GET") << QByteArray("/x")
        << QByteArray("HTTP/1.1") << Pairs() << QByteArray();
}

void TestHttpRequest::parsesRequests()
{
    QFETCH(QByteArray, raw);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, version);
    QFETCH(Pairs, parameters);
    QFETCH(QByteArray, body);

    ListenerSettings settings;
    SocketPair pair;
    QVERIFY(pair.isConnected());
    HttpRequest request(settings.get());
    feed(request, pair, raw);

    QCOMPARE(request.getStatus(), HttpRequest::complete);
    QCOMPARE(request.getMethod(), method);
    QCOMPARE(request.getPath(), path);
    QCOMPARE(request.getVersion(), version);
    QCOMPARE(request.getBody(), body);
    // The socket pair connects over the IPv4 loopback, so that is the peer address.
    QCOMPARE(request.getPeerAddress(), QHostAddress(QHostAddress::LocalHost));
    for (const auto& parameter : parameters)
        QCOMPARE(request.getParameter(parameter.first), parameter.second);
}

void TestHttpRequest::headers()
{
    ListenerSettings settings;
    SocketPair pair;
    HttpRequest request(settings.get());
    feed(request, pair,
         "GET /q?a=1&a=2 HTTP/1.1\r\nContent-Type: text/html\r\nX-Test: one\r\n two\r\n"
         "x-multi: 1\r\nX-Multi: 2\r\n\r\n");
    QCOMPARE(request.getStatus(), HttpRequest::complete);
    // Header names match in any letter case.
    QCOMPARE(request.getHeader("CONTENT-TYPE"), QByteArray("text/html"));
    // A line starting with a space continues the previous header, joined with one space.
    QCOMPARE(request.getHeader("x-test"), QByteArray("one two"));
    QCOMPARE(request.getHeader("missing"), QByteArray());
    // Repeated headers come back newest first; the same holds for repeated parameters below, where
    // getParameter gives the last one.
    QCOMPARE(request.getHeaders("X-MULTI"), (QList<QByteArray>{"2", "1"}));
    QCOMPARE(request.getParameter("a"), QByteArray("2"));
    QCOMPARE(request.getParameters("a"), (QList<QByteArray>{"2", "1"}));
    // The raw path is the part before '?', without the query.
    QCOMPARE(request.getRawPath(), QByteArray("/q"));
}

void TestHttpRequest::cookies()
{
    ListenerSettings settings;
    SocketPair pair;
    HttpRequest request(settings.get());
    feed(request, pair,
         "GET / HTTP/1.1\r\nCookie: a=1; b=\"x;y\"; a=3\r\nCookie: c=first; lone\r\n"
         "Cookie: c=second\r\n\r\n");
    QCOMPARE(request.getStatus(), HttpRequest::complete);
    // Within one Cookie header a repeated name keeps its last value.
    QCOMPARE(request.getCookie("a"), QByteArray("3"));
    // Quotes are removed, and the semicolon inside them does not split the value.
    QCOMPARE(request.getCookie("b"), QByteArray("x;y"));
    // Across Cookie headers the first value wins, unlike within one header.
    QCOMPARE(request.getCookie("c"), QByteArray("first"));
    // A name without '=' is still recorded.
    QVERIFY(request.getCookieMap().contains("lone"));
    // Cookie headers are taken out of the header list once parsed.
    QCOMPARE(request.getHeader("cookie"), QByteArray());
    QVERIFY(request.getHeaders("cookie").isEmpty());
}

void TestHttpRequest::urlDecode_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("decoded");
    QTest::newRow("plus") << QByteArray("a+b") << QByteArray("a b");
    QTest::newRow("escapes") << QByteArray("%41%62%2F") << QByteArray("Ab/");
    QTest::newRow("decoded percent stays") << QByteArray("%2541") << QByteArray("%41");
    // Escapes without two hex digits are left as they are.
    QTest::newRow("invalid escape") << QByteArray("%zz%4") << QByteArray("%zz%4");
    // '+' after '%' is not a hex digit, so the '%' stays while the '+' still becomes a space.
    QTest::newRow("sign is no hex digit") << QByteArray("%+1x") << QByteArray("% 1x");
    QTest::newRow("trailing percent") << QByteArray("100%") << QByteArray("100%");
    // The length is given so the nul byte is part of the expected value.
    QTest::newRow("binary byte") << QByteArray("%00%ff") << QByteArray("\0\xff", 2);
    // Only a literal '+' becomes a space; the decoded %2B stays a plus.
    QTest::newRow("encoded plus") << QByteArray("%2B+") << QByteArray("+ ");
}

void TestHttpRequest::urlDecode()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, decoded);
    QCOMPARE(HttpRequest::urlDecode(source), decoded);
}

void TestHttpRequest::states_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<int>("maxRequestSize");
    QTest::addColumn<HttpRequest::RequestStatus>("status");
    QTest::addColumn<QString>("warning");

    // The request line must be three parts with single spaces and an HTTP version; these three
    // rows break each of those in turn.
    QTest::newRow("two spaces in request line")
        << QByteArray("GET  / HTTP/1.1\r\n\r\n") << 16000 << HttpRequest::abort
        << "HttpRequest: received broken HTTP request, invalid first line";
    QTest::newRow("no protocol") << QByteArray("GET / FTP/1.1\r\n\r\n") << 16000
                                 << HttpRequest::abort
                                 << "HttpRequest: received broken HTTP request, invalid first line";
    QTest::newRow("two parts") << QByteArray("GET /\r\n\r\n") << 16000 << HttpRequest::abort
                               << "HttpRequest: received broken HTTP request, invalid first line";
    // A line ends only at CRLF, so without one the request never leaves waitForRequest.
    QTest::newRow("bare line feeds are never a line")
        << QByteArray("GET / HTTP/1.1\nHost: x\n\n") << 16000 << HttpRequest::waitForRequest
        << QString();
    // Bytes of lines that never end still count, so 215 of them break the limit of 100.
    QTest::newRow("bare line feeds up to the limit")
        << QByteArray("GET / HTTP/1.1\n") + QByteArray(200, 'h') + "\n\n"
        << 100 << HttpRequest::abort << "HttpRequest: received too many bytes";
    QTest::newRow("request line too long")
        << QByteArray("GET /") + QByteArray(200, 'a') + " HTTP/1.1\r\n\r\n"
        << 100 << HttpRequest::abort << "HttpRequest: received too many bytes";
    // The limit covers the whole head, not each line: 16 bytes of request line and 67 per header
    // line make 150, over 100, though each line alone fits.
    QTest::newRow("headers too long")
        << QByteArray("GET / HTTP/1.1\r\nX-A: ") + QByteArray(60, 'a')
               + "\r\nX-B: " + QByteArray(60, 'b') + "\r\n\r\n"
        << 100 << HttpRequest::abort << "HttpRequest: received too many bytes";
    // The declared body counts with the head already read: this head is 42 bytes, so 15960 gives
    // 16002 over 16000 while 15950 gives 15992.
    QTest::newRow("declared body too large")
        << QByteArray("POST / HTTP/1.1\r\nContent-Length: 15960\r\n\r\n") << 16000
        << HttpRequest::abort << "HttpRequest: expected body is too large";
    QTest::newRow("declared body just fits")
        << QByteArray("POST / HTTP/1.1\r\nContent-Length: 15950\r\n\r\n") << 16000
        << HttpRequest::waitForBody << QString();
    // Content-Length must be plain digits; a sign or letters abort the request.
    QTest::newRow("negative content-length")
        << QByteArray("POST / HTTP/1.1\r\nContent-Length: -5\r\n\r\nhello") << 16000
        << HttpRequest::abort
        << "HttpRequest: received broken HTTP request, invalid content-length";
    QTest::newRow("content-length with a plus sign")
        << QByteArray("POST / HTTP/1.1\r\nContent-Length: +5\r\n\r\nhello") << 16000
        << HttpRequest::abort
        << "HttpRequest: received broken HTTP request, invalid content-length";
    QTest::newRow("white space before a header's colon")
        << QByteArray("GET / HTTP/1.1\r\nX-Test : one\r\n\r\n") << 16000 << HttpRequest::abort
        << "HttpRequest: received broken HTTP request, white space before a colon";
    QTest::newRow("content-length no number")
        << QByteArray("POST / HTTP/1.1\r\nContent-Length: ten\r\n\r\nhello") << 16000
        << HttpRequest::abort
        << "HttpRequest: received broken HTTP request, invalid content-length";
    // The request waits until all declared bytes have come.
    QTest::newRow("body shorter than declared")
        << QByteArray("POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nhello") << 16000
        << HttpRequest::waitForBody << QString();
    // A multipart body is checked against maxMultiPartSize, 1000000 here, and reported with its
    // own message.
    QTest::newRow("multipart declared too large")
        << QByteArray("POST / HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=x\r\n"
                      "Content-Length: 1000001\r\n\r\n")
        << 16000 << HttpRequest::abort << "HttpRequest: expected multipart body is too large";
}

void TestHttpRequest::states()
{
    QFETCH(QByteArray, raw);
    QFETCH(int, maxRequestSize);
    QFETCH(HttpRequest::RequestStatus, status);
    QFETCH(QString, warning);

    // Registered before feeding so the warning is matched; rows with no warning register nothing.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, warning.toLatin1().constData());
    ListenerSettings settings(maxRequestSize);
    SocketPair pair;
    HttpRequest request(settings.get());
    feed(request, pair, raw);
    QCOMPARE(request.getStatus(), status);
}

void TestHttpRequest::bodyComesInPieces()
{
    ListenerSettings settings;
    SocketPair pair;
    HttpRequest request(settings.get());
    feed(request, pair,
         "POST /b HTTP/1.1\r\nContent-Type: text/plain\r\nContent-Length: 10\r\n\r\nhel");
    // Only 3 of the 10 declared body bytes have come so far.
    QCOMPARE(request.getStatus(), HttpRequest::waitForBody);
    feed(request, pair, "lo wo");
    QCOMPARE(request.getStatus(), HttpRequest::waitForBody);
    feed(request, pair, "rldEXTRA");
    QCOMPARE(request.getStatus(), HttpRequest::complete);
    // Only the 10 declared bytes go into the body, whatever else arrived.
    QCOMPARE(request.getBody(), QByteArray("hello worl"));
    // Bytes beyond the declared body belong to the next request.
    QCOMPARE(pair.server()->readAll(), QByteArray("dEXTRA"));
}

QTEST_GUILESS_MAIN(TestHttpRequest)
#include "tst_httprequest.moc"
