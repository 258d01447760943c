// Who a request is from and where it was made: the client address behind
// a trusted proxy, and whether a browser sent it from a page of this site.

#include "httprequest.h"
#include "httprequestsource.h"
#include "httptrustedproxy.h"
#include "socketpair.h"

#include <QtTest>

using tarnvik::HttpRequest;
using tarnvik::HttpRequestSource;
using tarnvik::HttpTrustedProxy;

namespace {

// A complete request with these header lines, read from a real socket.
std::unique_ptr<HttpRequest> requestWith(SocketPair& pair, const QByteArray& headerLines)
{
    // The request starts empty and is filled only from the server socket below.
    std::unique_ptr<HttpRequest> request(new HttpRequest(nullptr));
    if (!pair.deliver("POST /x HTTP/1.1\r\n" + headerLines + "\r\n"))
        return nullptr;
    // Loops because one readFromSocket call need not use up everything that is waiting; with no
    // body, the blank line completes the request.
    while (pair.server()->bytesAvailable() > 0 && request->getStatus() != HttpRequest::complete)
        request->readFromSocket(pair.server());
    // A request still incomplete once the buffer runs dry gives null rather than a half-parsed
    // one.
    return request->getStatus() == HttpRequest::complete ? std::move(request) : nullptr;
}

} // namespace

class TestHttpClient : public QObject
{
    Q_OBJECT
private slots:
    void urlNamesSite_data();
    void urlNamesSite();
    void requestSource_data();
    void requestSource();
    void schemeNamedByTrustedProxy_data();
    void schemeNamedByTrustedProxy();
    void forwardedClient_data();
    void forwardedClient();
};

// Each row gives a URL as a browser header would carry it, the Host header value and whether the
// server speaks TLS, and says whether the URL names this site. Scheme, host and port must all
// agree, letter case aside, with 80 or 443 assumed when no port is written.
void TestHttpClient::urlNamesSite_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<bool>("secure");
    QTest::addColumn<bool>("same");
    QTest::newRow("same host and port")
        << QByteArray("http://judge:8080") << QByteArray("judge:8080") << false << true;
    QTest::newRow("page of the site")
        << QByteArray("http://judge:8080/left?x=1") << QByteArray("judge:8080") << false << true;
    QTest::newRow("letter case") << QByteArray("HTTP://Judge:8080") << QByteArray("JUDGE:8080")
                                 << false << true;
    QTest::newRow("default https port")
        << QByteArray("https://judge") << QByteArray("judge") << true << true;
    QTest::newRow("default http port")
        << QByteArray("http://judge") << QByteArray("judge") << false << true;
    // An explicit :443 on both sides matches the same as leaving it out.
    QTest::newRow("explicit default port")
        << QByteArray("https://judge:443") << QByteArray("judge:443") << true << true;
    QTest::newRow("IPv6") << QByteArray("http://[::1]:8080/") << QByteArray("[::1]:8080") << false
                          << true;
    QTest::newRow("https page, plain server")
        << QByteArray("https://judge:8080") << QByteArray("judge:8080") << false << false;
    QTest::newRow("plain page, https server")
        << QByteArray("http://judge:8080") << QByteArray("judge:8080") << true << false;
    // Host "judge" on a TLS server means port 443, but the URL's http scheme still differs.
    QTest::newRow("plain page on port 443, https server")
        << QByteArray("http://judge:443") << QByteArray("judge") << true << false;
    QTest::newRow("other port") << QByteArray("http://judge:8081") << QByteArray("judge:8080")
                                << false << false;
    // The URL's 8080 is compared with the default port 80 implied by a bare host.
    QTest::newRow("port only in the url")
        << QByteArray("http://judge:8080") << QByteArray("judge") << false << false;
    QTest::newRow("other host") << QByteArray("http://evil.example") << QByteArray("judge") << false
                                << false;
    // The host must match whole, not as a prefix of a longer name.
    QTest::newRow("suffix") << QByteArray("http://judge.evil.example") << QByteArray("judge")
                            << false << false;
    // Text before an @ is user information, so the host here is evil.example.
    QTest::newRow("user part") << QByteArray("http://judge@evil.example") << QByteArray("judge")
                               << false << false;
    // The literal "null" origin never matches.
    QTest::newRow("opaque origin") << QByteArray("null") << QByteArray("judge") << false << false;
    QTest::newRow("other scheme") << QByteArray("ftp://judge") << QByteArray("judge") << false
                                  << false;
    // Without a Host header nothing can match.
    QTest::newRow("no host header") << QByteArray("http://judge") << QByteArray() << false << false;
    // A port that is not a number fails the match.
    QTest::newRow("broken port") << QByteArray("http://judge:8080") << QByteArray("judge:80x80")
                                 << false << false;
}

void TestHttpClient::urlNamesSite()
{
    QFETCH(QByteArray, url);
    QFETCH(QByteArray, host);
    QFETCH(bool, secure);
    QFETCH(bool, same);
    QCOMPARE(HttpRequestSource::urlNamesSite(url, host, secure), same);
}

// Each row adds headers to a Host of judge:8080 on a plain connection. The order is Sec-Fetch-Site
// first, then Origin, then Referer. A request with none of them, as a command-line tool sends,
// counts as this site.
void TestHttpClient::requestSource_data()
{
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<bool>("thisSite");
    const QByteArray host = "Host: judge:8080\r\n";
    QTest::newRow("a tool") << host << true;
    QTest::newRow("same origin") << host + "Sec-Fetch-Site: same-origin\r\n" << true;
    // "none" counts as this site, like same-origin; same-site, cross-site and unknown values do
    // not.
    QTest::newRow("typed address") << host + "Sec-Fetch-Site: none\r\n" << true;
    QTest::newRow("same site") << host + "Sec-Fetch-Site: same-site\r\n" << false;
    QTest::newRow("cross site") << host + "Sec-Fetch-Site: cross-site\r\n" << false;
    QTest::newRow("unknown value") << host + "Sec-Fetch-Site: sideways\r\n" << false;
    // Once Sec-Fetch-Site is present, a matching Origin cannot overrule it.
    QTest::newRow("fetch site decides over origin")
        << host + "Sec-Fetch-Site: cross-site\r\nOrigin: http://judge:8080\r\n"
        << false;
    QTest::newRow("own origin") << host + "Origin: http://judge:8080\r\n" << true;
    QTest::newRow("other origin") << host + "Origin: http://evil.example\r\n" << false;
    QTest::newRow("origin decides over referer")
        << host + "Origin: http://evil.example\r\nReferer: http://judge:8080/\r\n"
        << false;
    QTest::newRow("own referer") << host + "Referer: http://judge:8080/status\r\n" << true;
    QTest::newRow("other referer") << host + "Referer: http://evil.example/\r\n" << false;
    // The socket is plain, so an https page on the same host and port is another site.
    QTest::newRow("own host over https, served plain") << host + "Origin: https://judge:8080\r\n"
                                                       << false;
    QTest::newRow("own referer over https, served plain")
        << host + "Referer: https://judge:8080/status\r\n"
        << false;
}

void TestHttpClient::requestSource()
{
    QFETCH(QByteArray, headers);
    QFETCH(bool, thisSite);
    SocketPair pair;
    QVERIFY(pair.isConnected());
    const auto request = requestWith(pair, headers);
    QVERIFY(request);
    // With no proxy resolved, the request is judged as plain http at the Host it named.
    QCOMPARE(HttpRequestSource::isThisSite(*request), thisSite);
}

// Every request sends X-Forwarded-Proto: https for Host judge from peer 127.0.0.1. Only when that
// peer is trusted does the request count as secure, flipping which origin scheme matches. An empty
// string trusts nobody.
void TestHttpClient::schemeNamedByTrustedProxy_data()
{
    QTest::addColumn<QString>("trusted");
    QTest::addColumn<QByteArray>("origin");
    QTest::addColumn<bool>("thisSite");
    // Behind nginx the page was loaded over https while the connection
    // here is plain: the trusted proxy's X-Forwarded-Proto says so.
    QTest::newRow("https through the trusted proxy")
        << "127.0.0.1" << QByteArray("https://judge") << true;
    QTest::newRow("plain page through the trusted proxy")
        << "127.0.0.1" << QByteArray("http://judge") << false;
    QTest::newRow("https from anyone else") << QString() << QByteArray("https://judge") << false;
    QTest::newRow("plain from anyone else") << QString() << QByteArray("http://judge") << true;
}

void TestHttpClient::schemeNamedByTrustedProxy()
{
    QFETCH(QString, trusted);
    QFETCH(QByteArray, origin);
    QFETCH(bool, thisSite);
    SocketPair pair;
    QVERIFY(pair.isConnected());
    const auto request =
        requestWith(pair, "Host: judge\r\nX-Forwarded-Proto: https\r\nOrigin: " + origin + "\r\n");
    QVERIFY(request);
    // The proxy headers are applied before the site check, so isThisSite sees the scheme they
    // named.
    HttpTrustedProxy(trusted).resolve(*request, false);
    QCOMPARE(HttpRequestSource::isThisSite(*request), thisSite);
}

void TestHttpClient::forwardedClient_data()
{
    QTest::addColumn<QString>("trusted");
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QString>("client");
    QTest::addColumn<bool>("secure");
    const QByteArray forwarded = "X-Forwarded-For: 10.1.1.1\r\nX-Forwarded-Proto: https\r\n";
    QTest::newRow("nobody trusted") << QString() << forwarded << "127.0.0.1" << false;
    // A trusted address that is not the peer changes nothing.
    QTest::newRow("another proxy trusted") << "10.9.9.9" << forwarded << "127.0.0.1" << false;
    QTest::newRow("the peer trusted") << "127.0.0.1" << forwarded << "10.1.1.1" << true;
    QTest::newRow("one of several trusted")
        << "10.9.9.9, 127.0.0.1" << forwarded << "10.1.1.1" << true;
    // The forwarded address is taken while Proto http leaves the request not secure.
    QTest::newRow("plain http") << "127.0.0.1"
                                << QByteArray(
                                       "X-Forwarded-For: 10.1.1.1\r\nX-Forwarded-Proto: http\r\n")
                                << "10.1.1.1" << false;
    QTest::newRow("the newest entry counts")
        << "127.0.0.1" << QByteArray("X-Forwarded-For: 6.6.6.6, 10.1.1.2\r\n") << "10.1.1.2"
        << false;
    QTest::newRow("trusted hops are skipped")
        << "127.0.0.1, 10.0.0.5" << QByteArray("X-Forwarded-For: 6.6.6.6, 10.1.1.3, 10.0.0.5\r\n")
        << "10.1.1.3" << false;
    QTest::newRow("the last header line counts")
        << "127.0.0.1" << QByteArray("X-Forwarded-For: 6.6.6.6\r\nX-Forwarded-For: 10.1.1.4\r\n")
        << "10.1.1.4" << false;
    // An entry that is not an address leaves the socket peer as the client.
    QTest::newRow("garbage is not an address")
        << "127.0.0.1" << QByteArray("X-Forwarded-For: <script>\r\n") << "127.0.0.1" << false;
    QTest::newRow("no header") << "127.0.0.1" << QByteArray() << "127.0.0.1" << false;
}

void TestHttpClient::forwardedClient()
{
    QFETCH(QString, trusted);
    QFETCH(QByteArray, headers);
    QFETCH(QString, client);
    QFETCH(bool, secure);
    SocketPair pair;
    QVERIFY(pair.isConnected());
    const auto request = requestWith(pair, headers);
    QVERIFY(request);
    HttpTrustedProxy(trusted).resolve(*request, false);
    bool isV4 = false;
    const quint32 v4 = request->getClientAddress().toIPv4Address(&isV4);
    QVERIFY(isV4);
    QCOMPARE(QHostAddress(v4).toString(), client);
    // Only a trusted proxy's X-Forwarded-Proto: https marks the request secure here.
    QCOMPARE(request->isSecure(), secure);
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
