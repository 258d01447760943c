#include <QTcpSocket>
#include <QtTest>

#include "loginthrottle.h"
#include "pageclient.h"
#include "pagefixture.h"

// Failed logins counted per user name and client address together, and
// per client address: after a few of them the name from that address, or
// the address, is refused for a while, with a page that says how long; the
// owner of the name, elsewhere, still logs in. The server sits behind a trusted proxy here, so each
// test comes from addresses of its own (X-Forwarded-For).
class TestLoginThrottle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void failuresLockTheNameFromThatAddress();
    void olderSettingKeyStillCounts();
    void failuresLockTheAddress();
    void successForgetsThePairsFailures();
    void failuresAreLoggedWithNameAndAddress();
    void untrustedForwardingIsIgnored();

private:
    PageReply logIn(PageClient& client, const QByteArray& user, const QByteArray& password,
                    const QByteArray& from);
    QString loggedInName(PageClient& client);
    static void verifyRefused(const PageReply& reply);
    PageFixture fixture;
};

void TestLoginThrottle::initTestCase()
{
    QVERIFY2(fixture.start(JudgeStore(), {{"listener/trustedProxy", "127.0.0.1"},
                                          {"login/maxFailuresPerNameAndAddress", 3},
                                          {"login/maxFailuresPerAddress", 5},
                                          {"login/lockSeconds", 60}}),
             qPrintable(fixture.error()));
    fixture.installLogger();
    for (const char* user : {"alice", "bob", "carol", "dave"})
        QVERIFY(fixture.addUser(user, "pw"));
}

PageReply TestLoginThrottle::logIn(PageClient& client, const QByteArray& user,
                                   const QByteArray& password, const QByteArray& from)
{
    return client.post("/check", "username=" + formValue(user) + "&password=" + formValue(password),
                       {{"X-Forwarded-For", from}});
}

QString TestLoginThrottle::loggedInName(PageClient& client)
{
    const PageValues v = client.get("/left").values();
    return v.value("IsLogin") == QLatin1String("yes") ? v.value("UserName") : QString();
}

void TestLoginThrottle::verifyRefused(const PageReply& reply)
{
    QCOMPARE(reply.status, 429);
    const int wait = reply.header("retry-after").toInt();
    QVERIFY2(wait > 0 && wait <= 60, reply.header("retry-after").constData());
    const PageValues v = reply.values();
    QCOMPARE(v.value("Page"), QString("refused"));
    QCOMPARE(v.value("Message"), QStringLiteral("登录失败次数过多，请 %1 秒后再试。").arg(wait));
}

void TestLoginThrottle::failuresLockTheNameFromThatAddress()
{
    PageClient attacker(fixture.port());
    for (int i = 0; i < 3; ++i)
        QCOMPARE(logIn(attacker, "alice", "guess", "10.0.0.1").status, 303);

    // From there even the right password is not checked now...
    verifyRefused(logIn(attacker, "alice", "pw", "10.0.0.1"));
    QCOMPARE(loggedInName(attacker), QString());

    // ...but the stranger has not locked the owner out: from another
    // address the right password logs in, while the stranger stays locked.
    PageClient owner(fixture.port());
    QCOMPARE(logIn(owner, "alice", "pw", "10.0.0.9").status, 303);
    QCOMPARE(loggedInName(owner), QString("alice"));
    verifyRefused(logIn(attacker, "alice", "guess", "10.0.0.1"));

    // Other names from the stranger's address are not affected either.
    PageClient other(fixture.port());
    QCOMPARE(logIn(other, "bob", "pw", "10.0.0.1").status, 303);
    QCOMPARE(loggedInName(other), QString("bob"));
}

void TestLoginThrottle::olderSettingKeyStillCounts()
{
    // A config.ini written before the pair was counted names the limit
    // maxFailuresPerName; the throttle reads it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QSettings settings(dir.filePath("config.ini"), QSettings::IniFormat);
    settings.setValue("maxFailuresPerName", 2);
    LoginThrottle throttle(&settings);
    throttle.failed("erin", "10.0.4.1");
    QCOMPARE(throttle.lockedSeconds("erin", "10.0.4.1"), 0);
    throttle.failed("erin", "10.0.4.1");
    QVERIFY(throttle.lockedSeconds("erin", "10.0.4.1") > 0);
    QCOMPARE(throttle.lockedSeconds("erin", "10.0.4.2"), 0);
}

void TestLoginThrottle::failuresLockTheAddress()
{
    PageClient sprayer(fixture.port());
    for (const QByteArray name : {"u1", "u2", "u3", "u4", "u5"})
        QCOMPARE(logIn(sprayer, name, "guess", "10.0.1.1").status, 303);

    PageClient sameRoom(fixture.port());
    verifyRefused(logIn(sameRoom, "carol", "pw", "10.0.1.1"));
    QCOMPARE(loggedInName(sameRoom), QString());

    PageClient elsewhere(fixture.port());
    QCOMPARE(logIn(elsewhere, "carol", "pw", "10.0.1.2").status, 303);
    QCOMPARE(loggedInName(elsewhere), QString("carol"));
}

void TestLoginThrottle::successForgetsThePairsFailures()
{
    // Four failures of the pair in all, never three in a row (the limit),
    // and fewer than the address's five.
    PageClient client(fixture.port());
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(logIn(client, "dave", "guess", "10.0.2.1").status, 303);
        QCOMPARE(logIn(client, "dave", "guess", "10.0.2.1").status, 303);
        QCOMPARE(logIn(client, "dave", "pw", "10.0.2.1").status, 303);
        QCOMPARE(loggedInName(client), QString("dave"));
        QCOMPARE(client.post("/logout", "go=1").status, 303);
    }
}

void TestLoginThrottle::failuresAreLoggedWithNameAndAddress()
{
    PageClient client(fixture.port());
    QCOMPARE(logIn(client, "nobody1", "guess", "10.0.3.7").status, 303);
    QTRY_VERIFY_WITH_TIMEOUT(
        fixture.logText().contains("CRITICAL||Login failed! user \"nobody1\" from 10.0.3.7"),
        20000);
}

void TestLoginThrottle::untrustedForwardingIsIgnored()
{
    // Only the configured proxy may name the client; anyone else is the
    // address it connects from. This server trusts 127.0.0.1 only, so a
    // request from 127.0.0.2 naming a fresh address each time is still one
    // address and gets locked.
    const QHostAddress other(QStringLiteral("127.0.0.2"));
    int refused = 0;
    for (int i = 0; i < 8; ++i) {
        QTcpSocket socket;
        socket.bind(other);
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), fixture.port());
        QVERIFY(socket.waitForConnected(10000));
        const QByteArray body = "username=x" + QByteArray::number(i) + "&password=guess";
        socket.write("POST /check HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                     "Content-Type: application/x-www-form-urlencoded\r\nX-Forwarded-For: 10.9.9."
                     + QByteArray::number(i) + "\r\nContent-Length: "
                     + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QByteArray reply;
        while (socket.waitForReadyRead(10000))
            reply += socket.readAll();
        if (reply.startsWith("HTTP/1.1 429"))
            ++refused;
    }
    QCOMPARE(refused, 3);
}

QTEST_GUILESS_MAIN(TestLoginThrottle)
#include "tst_loginthrottle.moc"
