/*
 * Runs HttpSessionStore end to end. A SessionFixture writes a "sessions" group to a temporary INI
 * file, builds the store from it and serves a SessionProbe through a TestServer. Each test sends
 * raw HTTP requests and reads the probe's key=value body and the Set-Cookie headers. The tests
 * cover creating sessions only when asked, finding them again by cookie, renewing the cookie,
 * ignoring unknown ids, expiring sessions through sessionTimerEvent with an injected clock, one
 * sessionDeleted signal per removal or renewal, staying within maxSessions under a flood, and a
 * Secure cookie over TLS. drainAll counts the sessions left by expiring them all.
 */
#include "httprequest.h"
#include "httprequesthandler.h"
#include "httpresponse.h"
#include "httpsession.h"
#include "httpsessionstore.h"
#include "parsedreply.h"
#include "rawclient.h"
#include "testserver.h"

#include <QDateTime>
#include <QSettings>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <limits>
#include <memory>
#include <vector>

using namespace tarnvik;

namespace {

// A reply whose body lists the probe's findings as "key=value" lines.
struct Reply : ParsedReply
{
    // Not explicit, so the ParsedReply that parse returns converts straight into a Reply.
    Reply(const ParsedReply& parsed)
        : ParsedReply(parsed)
    {
    }

    // Returns the value from the first body line that starts with "key=". A missing key and an
    // empty value both give an empty array.
    QByteArray field(const QByteArray& key) const
    {
        for (const QByteArray& line : body.split('\n')) {
            if (line.startsWith(key + '='))
                return line.mid(key.size() + 1);
        }
        return QByteArray();
    }
};

Reply parseReply(const QByteArray& raw)
{
    return ParsedReply::parse(raw);
}

// Answers every request with the session the store hands out: "create=1"
// allows creating one, "twice=1" asks the store a second time within the
// same request. Counts visits in the session to show that its data lives
// on, unless "novalue=1": then the session is left as empty as that of a
// visitor who only looks.
class SessionProbe : public HttpRequestHandler
{
public:
    // The store is not owned; the fixture keeps it alive for as long as the probe exists.
    explicit SessionProbe(HttpSessionStore* store)
        : store(store)
    {
    }

    void service(HttpRequest& request, HttpResponse& response) override
    {
        const bool create = request.getParameter("create") == "1";
        // With create false and no known cookie, the store hands back a null session.
        HttpSession session = store->getSession(request, response, create);
        // secondId equals the first id unless "twice" asks the store again.
        QByteArray secondId = session.getId();
        if (request.getParameter("twice") == "1") {
            // The second lookup uses the same request and response, so it must find the session
            // made moments before.
            const HttpSession again = store->getSession(request, response, create);
            secondId = again.getId();
        }
        // A null session or a missing value reads as 0, so a first visit reports 1.
        const int visits = session.get("visits").toInt() + 1;
        // Skipping set leaves a new session holding no values, which is the kind of session the
        // flood test expects the store to drop.
        if (request.getParameter("novalue") != "1")
            session.set("visits", visits);
        // The body is a single write marked last, so it goes out with Content-Length.
        response.write("id=" + session.getId() + "\nsecond=" + secondId
                           + "\nnull=" + (session.isNull() ? "1" : "0")
                           + "\nvisits=" + QByteArray::number(visits),
                       true);
    }

private:
    HttpSessionStore* store;
};

// A session store on its own "sessions" settings group, plus a server that
// asks it for sessions.
class SessionFixture
{
public:
    explicit SessionFixture(const QVariantMap& sessionSettings = QVariantMap(),
                            const QVariantMap& listenerSettings = QVariantMap(), bool tls = false)
        : tls(tls)
    {
        // Each fixture gets its own file in its own temporary directory, so tests never share
        // stored settings.
        const QString file = dir.filePath("config.ini");
        {
            // The writer lives in its own scope. Its destructor writes the file before the second
            // QSettings reads it.
            QSettings writer(file, QSettings::IniFormat);
            writer.beginGroup("sessions");
            for (auto it = sessionSettings.constBegin(); it != sessionSettings.constEnd(); ++it)
                writer.setValue(it.key(), it.value());
        }
        settings.reset(new QSettings(file, QSettings::IniFormat));
        // The store is handed settings already inside the "sessions" group, so it reads keys such
        // as "cookieName" without a prefix.
        settings->beginGroup("sessions");
        store.reset(new HttpSessionStore(settings.get()));
        probe.reset(new SessionProbe(store.get()));
        // The store, the probe and the server are built in dependency order. The members are
        // declared in the same order, so the server is destroyed before the probe and the store it
        // uses.
        server.reset(new TestServer(probe.get(), listenerSettings, dir.path()));
    }

    Reply get(const QByteArray& query, const QByteArray& cookieHeader = QByteArray()) const
    {
        QByteArray request = "GET /probe?" + query + " HTTP/1.1\r\nHost: localhost\r\n";
        if (!cookieHeader.isEmpty())
            request += "Cookie: " + cookieHeader + "\r\n";
        request += "\r\n";
        // The tls flag makes the client speak TLS to a listener set up with key and certificate
        // files.
        return parseReply(RawClient::exchange(server->port(), request, tls));
    }

    // Runs the expiry sweep as the store's timer would, at the given time.
    void sweepAt(qint64 now) const
    {
        // The store's clock is pinned to the given time. The slot is then called by name, and
        // QVERIFY fails if the store has no such invokable.
        store->setClock([now]() { return now; });
        QVERIFY(QMetaObject::invokeMethod(store.get(), "sessionTimerEvent"));
    }

    // Number of sessions in the store, found by expiring all of them.
    int drainAll() const
    {
        QSignalSpy deleted(store.get(), &HttpSessionStore::sessionDeleted);
        // A time far past every last access, so the sweep expires every session and signals each
        // one once.
        sweepAt(std::numeric_limits<qint64>::max() / 2);
        return deleted.count();
    }

    QTemporaryDir dir;
    const bool tls;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<HttpSessionStore> store;
    std::unique_ptr<SessionProbe> probe;
    std::unique_ptr<TestServer> server;
};

} // namespace

class TestHttpSessionStore : public QObject
{
    Q_OBJECT

private slots:
    void noCookieWithoutCreateGivesNullSession();
    void newSessionCookieAttributes_data();
    void newSessionCookieAttributes();
    void validCookieFindsAndRenewsSession();
    void lookupWithoutCreateStillRenewsCookie();
    void secondLookupInOneRequestFindsSameSession();
    void unknownCookieIsIgnored_data();
    void unknownCookieIsIgnored();
    void customCookieNameIsTheOneRead();
    void sweepKeepsExactlyExpirationTime();
    void sweptSessionStaysUsableThroughHeldHandle();
    void cookieOfExpiredSessionIsIgnored();
    void removeSessionReportsOnce();
    void lookupByIdRefreshes();
    void timerDrivesTheSweep();
    void concurrentVisitorsGetTheirOwnSessions();
    void cookielessFloodKeepsTheStoreBounded();
    void sessionCookieIsSecureOverTls();
    void renewedSessionKeepsValuesUnderANewId();
};

// The request has no cookie and create=0, so the store must answer with a null session, set no
// cookie and keep nothing.
void TestHttpSessionStore::noCookieWithoutCreateGivesNullSession()
{
    SessionFixture fixture;
    QVERIFY(fixture.server->isListening());
    const Reply reply = fixture.get("create=0");
    QCOMPARE(reply.statusLine, QByteArray("HTTP/1.1 200 OK"));
    QCOMPARE(reply.field("null"), QByteArray("1"));
    QVERIFY(reply.values("Set-Cookie").isEmpty());
    QCOMPARE(fixture.drainAll(), 0);
}

void TestHttpSessionStore::newSessionCookieAttributes_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("attributes");

    // By default the cookie is named sessionid, lasts 3600 s, and is HttpOnly with SameSite=Lax.
    QTest::newRow("defaults") << QVariantMap() << QByteArray("sessionid")
                              << QByteArray("; Max-Age=3600; HttpOnly; SameSite=Lax; Version=1");
    // An expirationTime of 7200500 ms becomes a Max-Age of 7200 s; the leftover 500 ms is dropped.
    QTest::newRow("all settings")
        << QVariantMap{{"cookieName", "sid"},
                       {"expirationTime", 7200500},
                       {"cookiePath", "/"},
                       {"cookieComment", "judge"},
                       {"cookieDomain", "example.org"}}
        << QByteArray("sid")
        << QByteArray("; Comment=judge; Domain=example.org; Max-Age=7200; Path=/; HttpOnly;"
                      " SameSite=Lax; Version=1");
    // Less than a second of lifetime truncates to 0, and a zero max-age is
    // not written at all.
    QTest::newRow("expiration below a second")
        << QVariantMap{{"expirationTime", 999}} << QByteArray("sessionid")
        << QByteArray("; HttpOnly; SameSite=Lax; Version=1");
}

void TestHttpSessionStore::newSessionCookieAttributes()
{
    QFETCH(QVariantMap, settings);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, attributes);

    SessionFixture fixture(settings);
    const Reply reply = fixture.get("create=1");
    QCOMPARE(reply.field("null"), QByteArray("0"));
    const QByteArray id = reply.field("id");
    // 38 characters is the braced UUID form.
    QCOMPARE(id.size(), 38);
    // Exactly one Set-Cookie is sent, and its value is the id from the body.
    QCOMPARE(reply.values("Set-Cookie"), QList<QByteArray>{name + '=' + id + attributes});
    QCOMPARE(fixture.drainAll(), 1);
}

void TestHttpSessionStore::validCookieFindsAndRenewsSession()
{
    SessionFixture fixture;
    const Reply first = fixture.get("create=1");
    const QByteArray id = first.field("id");
    QCOMPARE(first.field("visits"), QByteArray("1"));

    // Coming back with the cookie finds the same record. The visit count goes up to 2, and the
    // cookie is sent again with a full Max-Age.
    const Reply second = fixture.get("create=1", "sessionid=" + id);
    QCOMPARE(second.field("id"), id);
    QCOMPARE(second.field("visits"), QByteArray("2"));
    QCOMPARE(
        second.values("Set-Cookie"),
        QList<QByteArray>{"sessionid=" + id + "; Max-Age=3600; HttpOnly; SameSite=Lax; Version=1"});
    QCOMPARE(fixture.drainAll(), 1);
}

void TestHttpSessionStore::lookupWithoutCreateStillRenewsCookie()
{
    SessionFixture fixture;
    const QByteArray id = fixture.get("create=1").field("id");
    // The session cookie is found among other cookies, and even with create=0 the store sends the
    // cookie again.
    const Reply reply = fixture.get("create=0", "other=1; sessionid=" + id);
    QCOMPARE(reply.field("id"), id);
    QCOMPARE(reply.field("visits"), QByteArray("2"));
    QCOMPARE(reply.values("Set-Cookie").size(), 1);
    QVERIFY(reply.values("Set-Cookie").first().startsWith("sessionid=" + id + "; Max-Age=3600"));
}

void TestHttpSessionStore::secondLookupInOneRequestFindsSameSession()
{
    SessionFixture fixture;
    // The second lookup happens before any cookie has reached the client, yet it must return the
    // same session, not make a second one.
    const Reply reply = fixture.get("create=1&twice=1");
    QCOMPARE(reply.field("null"), QByteArray("0"));
    QCOMPARE(reply.field("second"), reply.field("id"));
    QCOMPARE(reply.values("Set-Cookie").size(), 1);
    QCOMPARE(fixture.drainAll(), 1);
}

void TestHttpSessionStore::unknownCookieIsIgnored_data()
{
    QTest::addColumn<QByteArray>("cookieHeader");
    // Each row carries a cookie value that names no stored session, whatever its form: stray
    // bytes, empty, quoted with a ';' inside, or 12000 bytes long.
    QTest::newRow("junk") << QByteArray("sessionid=%%junk\x01\x7f;;=");
    QTest::newRow("empty value") << QByteArray("sessionid=");
    QTest::newRow("forged id") << QByteArray("sessionid={00000000-0000-0000-0000-000000000000}");
    QTest::newRow("quoted") << QByteArray("sessionid=\"{abc;def}\"");
    QTest::newRow("very long") << "sessionid=" + QByteArray(12000, 'x');
}

void TestHttpSessionStore::unknownCookieIsIgnored()
{
    QFETCH(QByteArray, cookieHeader);
    SessionFixture fixture;

    // A cookie for no stored session counts as no cookie: the session is null, no cookie is sent
    // and nothing is stored.
    const Reply lookup = fixture.get("create=0", cookieHeader);
    QCOMPARE(lookup.statusLine, QByteArray("HTTP/1.1 200 OK"));
    QCOMPARE(lookup.field("null"), QByteArray("1"));
    QVERIFY(lookup.values("Set-Cookie").isEmpty());
    QCOMPARE(fixture.drainAll(), 0);

    const Reply created = fixture.get("create=1", cookieHeader);
    QCOMPARE(created.field("null"), QByteArray("0"));
    const QByteArray id = created.field("id");
    QCOMPARE(id.size(), 38);
    // A created session gets a new id and never takes the one the client offered.
    QVERIFY(!cookieHeader.contains(id));
    QCOMPARE(created.values("Set-Cookie").size(), 1);
    QVERIFY(created.values("Set-Cookie").first().startsWith("sessionid=" + id + ';'));
    QCOMPARE(fixture.drainAll(), 1);
}

void TestHttpSessionStore::customCookieNameIsTheOneRead()
{
    SessionFixture fixture(QVariantMap{{"cookieName", "judge"}});
    const QByteArray id = fixture.get("create=1").field("id");
    // With a custom name configured, the default cookie name is no longer read.
    QCOMPARE(fixture.get("create=0", "sessionid=" + id).field("null"), QByteArray("1"));
    QCOMPARE(fixture.get("create=0", "judge=" + id).field("id"), id);
}

void TestHttpSessionStore::sweepKeepsExactlyExpirationTime()
{
    const int expiration = 5000;
    SessionFixture fixture(QVariantMap{{"expirationTime", expiration}});
    const QByteArray id = fixture.get("create=1").field("id");
    QSignalSpy deleted(fixture.store.get(), &HttpSessionStore::sessionDeleted);

    // A lookup by id also refreshes the session, so the time read here is the baseline for the
    // sweep.
    const qint64 lastAccess = fixture.store->getSession(id).getLastAccess();
    // An age of exactly expirationTime is kept; one more millisecond expires the session, so the
    // limit is strictly greater than.
    fixture.sweepAt(lastAccess + expiration);
    QCOMPARE(deleted.count(), 0);

    fixture.sweepAt(lastAccess + expiration + 1);
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(deleted.first().first().toByteArray(), id);
    QVERIFY(fixture.store->getSession(id).isNull());
}

void TestHttpSessionStore::sweptSessionStaysUsableThroughHeldHandle()
{
    SessionFixture fixture;
    const QByteArray id = fixture.get("create=1").field("id");
    // The handle is taken before the sweep, which only drops the store's own reference.
    const HttpSession held = fixture.store->getSession(id);
    QCOMPARE(fixture.drainAll(), 1);
    QCOMPARE(held.getId(), id);
    QCOMPARE(held.get("visits").toInt(), 1);
}

void TestHttpSessionStore::cookieOfExpiredSessionIsIgnored()
{
    SessionFixture fixture;
    const QByteArray id = fixture.get("create=1").field("id");
    QCOMPARE(fixture.drainAll(), 1);

    // The id of a swept session is treated as unknown, and no renewal cookie is sent for it.
    const Reply lookup = fixture.get("create=0", "sessionid=" + id);
    QCOMPARE(lookup.field("null"), QByteArray("1"));
    QVERIFY(lookup.values("Set-Cookie").isEmpty());

    const Reply created = fixture.get("create=1", "sessionid=" + id);
    QVERIFY(created.field("id") != id);
    // A fresh session starts its count again at 1.
    QCOMPARE(created.field("visits"), QByteArray("1"));
}

void TestHttpSessionStore::removeSessionReportsOnce()
{
    SessionFixture fixture;
    const QByteArray id = fixture.get("create=1").field("id");
    const QByteArray keptId = fixture.get("create=1").field("id");
    QSignalSpy deleted(fixture.store.get(), &HttpSessionStore::sessionDeleted);

    const HttpSession session = fixture.store->getSession(id);
    fixture.store->removeSession(session);
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(deleted.first().first().toByteArray(), id);
    QVERIFY(fixture.store->getSession(id).isNull());

    // Neither removing an already removed session nor removing a null handle signals again.
    fixture.store->removeSession(session);
    fixture.store->removeSession(HttpSession());
    QCOMPARE(deleted.count(), 1);

    QCOMPARE(fixture.get("create=0", "sessionid=" + id).field("null"), QByteArray("1"));
    // Removal touches only its own session; the other one is still found by its cookie.
    QCOMPARE(fixture.get("create=0", "sessionid=" + keptId).field("id"), keptId);
}

void TestHttpSessionStore::lookupByIdRefreshes()
{
    SessionFixture fixture;
    const QByteArray id = fixture.get("create=1").field("id");
    const qint64 before = fixture.store->getSession(id).getLastAccess();
    // Waits until the clock has passed the recorded time, so that the refresh from the next lookup
    // shows.
    QTRY_VERIFY(QDateTime::currentMSecsSinceEpoch() > before);
    QVERIFY(fixture.store->getSession(id).getLastAccess() > before);
    QVERIFY(fixture.store->getSession("no such id").isNull());
}

void TestHttpSessionStore::timerDrivesTheSweep()
{
    SessionFixture fixture(QVariantMap{{"expirationTime", 1000}});
    // The store owns its sweep timer as a child object, which lets findChild reach it.
    QTimer* timer = fixture.store->findChild<QTimer*>();
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    // The interval stays 60000 ms even though expirationTime is only 1000.
    QCOMPARE(timer->interval(), 60000);

    const QByteArray id = fixture.get("create=1").field("id");
    QSignalSpy deleted(fixture.store.get(), &HttpSessionStore::sessionDeleted);
    const qint64 lastAccess = fixture.store->getSession(id).getLastAccess();
    // The pinned time is 1001 ms after the last access, one millisecond past the expiration.
    fixture.store->setClock([lastAccess]() { return lastAccess + 1001; });
    // Only the interval is shortened: the sweep must come from the timer.
    timer->setInterval(10);
    // QTRY_COMPARE_WITH_TIMEOUT keeps the event loop running, which is what lets the timer fire.
    QTRY_COMPARE_WITH_TIMEOUT(deleted.count(), 1, 30000);
    QCOMPARE(deleted.first().first().toByteArray(), id);
}

void TestHttpSessionStore::concurrentVisitorsGetTheirOwnSessions()
{
    SessionFixture fixture;
    const quint16 port = fixture.server->port();
    const int threadCount = 4;
    const int rounds = 15;
    std::atomic<int> good{0};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back(QThread::create([&good, port]() {
            // Each visitor creates a session, then comes back with its
            // cookie and must find its own visit count.
            QByteArray id;
            for (int i = 1; i <= rounds; ++i) {
                // Every request asks to create. Only the cookie decides whether the visitor's own
                // session is reused.
                QByteArray request = "GET /probe?create=1 HTTP/1.1\r\nHost: localhost\r\n";
                if (!id.isEmpty())
                    request += "Cookie: sessionid=" + id + "\r\n";
                const Reply reply = parseReply(RawClient::exchange(port, request + "\r\n"));
                // The first reply gives this visitor's id; every later reply must carry the same
                // id.
                if (id.isEmpty())
                    id = reply.field("id");
                // A round counts only if the visitor got its own session with the visit count
                // equal to the round number.
                if (reply.field("id") == id && reply.field("visits") == QByteArray::number(i))
                    ++good;
            }
        }));
        threads.back()->start();
    }
    for (const auto& thread : threads)
        QVERIFY(thread->wait(240000));
    // 4 threads times 15 rounds gives 60 good replies.
    QCOMPARE(good.load(), threadCount * rounds);
    // Each visitor made exactly one session.
    QCOMPARE(fixture.drainAll(), threadCount);
}

void TestHttpSessionStore::cookielessFloodKeepsTheStoreBounded()
{
    const int cap = 50;
    SessionFixture fixture(QVariantMap{{"maxSessions", cap}});
    // This session holds a visit count; the next request makes an empty session, the oldest of the
    // empty ones.
    const QByteArray kept = fixture.get("create=1").field("id");
    const QByteArray firstEmpty = fixture.get("create=1&novalue=1").field("id");
    QSignalSpy deleted(fixture.store.get(), &HttpSessionStore::sessionDeleted);

    // Every request without a cookie makes a session; the store stays
    // within its cap by dropping the oldest of those that hold nothing.
    const int flood = 1500;
    // One connection carries all 1500 requests, one after another.
    RawClient client;
    QVERIFY(client.connectTo(fixture.server->port()));
    for (int i = 0; i < flood; ++i) {
        QVERIFY(client.send("GET /probe?create=1&novalue=1 HTTP/1.1\r\nHost: x\r\n\r\n"));
        QVERIFY(parseReply(client.readResponse()).field("null") == "0");
    }
    // 1500 sessions from the flood plus the 2 made before give 1502. With at most 50 remaining, at
    // least 1452 must have been dropped.
    QVERIFY2(deleted.count() >= flood + 2 - cap,
             qPrintable(QStringLiteral("%1 sessions dropped").arg(deleted.count())));

    // The session that holds something is still there, the oldest empty one is not.
    const Reply again = fixture.get("create=0", "sessionid=" + kept);
    QCOMPARE(again.field("id"), kept);
    // A visit count of 2 shows that the kept session still has its data.
    QCOMPARE(again.field("visits"), QByteArray("2"));
    QCOMPARE(fixture.get("create=0", "sessionid=" + firstEmpty).field("null"), QByteArray("1"));
    QVERIFY(fixture.drainAll() <= cap);
}

void TestHttpSessionStore::sessionCookieIsSecureOverTls()
{
    QTemporaryDir certDir;
    QProcess openssl;
    openssl.setWorkingDirectory(certDir.path());
    // The openssl command-line tool writes a self-signed key and certificate into the temporary
    // directory. -nodes leaves the key unencrypted, so the server can load it without a
    // passphrase.
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem", "-out",
                   "cert.pem", "-days", "2", "-subj", "/CN=localhost"});
    // If openssl cannot run or fails, the test stops here.
    QVERIFY(openssl.waitForFinished(120000) && openssl.exitCode() == 0);
    SessionFixture fixture(QVariantMap(),
                           {{"sslKeyFile", certDir.filePath("key.pem")},
                            {"sslCertFile", certDir.filePath("cert.pem")}},
                           true);
    QVERIFY(fixture.server->isListening());
    const Reply reply = fixture.get("create=1");
    const QByteArray id = reply.field("id");
    QCOMPARE(id.size(), 38);
    // Over TLS the cookie gains Secure, placed between Max-Age and HttpOnly.
    QCOMPARE(reply.values("Set-Cookie"),
             QList<QByteArray>{"sessionid=" + id
                               + "; Max-Age=3600; Secure; HttpOnly; SameSite=Lax; Version=1"});
}

namespace {

// Renews the request's session and reports both ids.
class RenewingProbe : public HttpRequestHandler
{
public:
    explicit RenewingProbe(HttpSessionStore* store)
        : store(store)
    {
    }

    void service(HttpRequest& request, HttpResponse& response) override
    {
        // With create false, only a session the request's cookie names is looked up.
        const HttpSession old = store->getSession(request, response, false);
        // The renewed session is what the probe reports as the new id and visit count.
        const HttpSession renewed = store->renewSession(old, request, response);
        response.write("old=" + old.getId() + "\nnew=" + renewed.getId()
                           + "\nvisits=" + renewed.get("visits").toByteArray(),
                       true);
    }

private:
    HttpSessionStore* store;
};

} // namespace

void TestHttpSessionStore::renewedSessionKeepsValuesUnderANewId()
{
    SessionFixture fixture;
    const QByteArray id = fixture.get("create=1").field("id");
    QSignalSpy deleted(fixture.store.get(), &HttpSessionStore::sessionDeleted);
    RenewingProbe renewing(fixture.store.get());
    // A second server uses the same store, so the session made through the fixture's probe can be
    // renewed here.
    TestServer other(&renewing);
    const Reply reply = parseReply(RawClient::exchange(
        other.port(), "GET / HTTP/1.1\r\nHost: x\r\nCookie: sessionid=" + id + "\r\n\r\n"));
    const QByteArray renewed = reply.field("new");
    QCOMPARE(reply.field("old"), id);
    QCOMPARE(renewed.size(), 38);
    QVERIFY(renewed != id);
    // The visit count of 1 was copied from the old session.
    QCOMPARE(reply.field("visits"), QByteArray("1"));
    // The browser is told the new id; the old one is gone at once.
    QCOMPARE(reply.values("Set-Cookie").size(), 1);
    QVERIFY(reply.values("Set-Cookie").first().startsWith("sessionid=" + renewed + ';'));
    // Renewal removes the old session at once and signals its id exactly once.
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(deleted.first().first().toByteArray(), id);
    QVERIFY(fixture.store->getSession(id).isNull());
    // The new id works against the fixture's probe, where the visit count, carried over as 1, goes
    // up to 2.
    QCOMPARE(fixture.get("create=0", "sessionid=" + renewed).field("visits"), QByteArray("2"));
}

// Provides main, as in the other test files.
QTEST_GUILESS_MAIN(TestHttpSessionStore)
#include "tst_httpsessionstore.moc"
