#include <QCryptographicHash>
#include <QtTest>

#include "pageclient.h"
#include "pagefixture.h"

// Login, logout and registration.
class TestAccountPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void loginMarksTheSession();
    void loginFailures_data();
    void loginFailures();
    void loginWhileLoggedInKeepsTheFirst();
    void logoutForgetsTheLogin();
    void logoutWithoutSessionCreatesNone();
    void registrationForm();
    void illegalNamesAreRefused_data();
    void illegalNamesAreRefused();
    void registrationStoresDigestAndAddress();
    void existingNameIsRefused();

private:
    QString loggedInName(PageClient& client);
    PageFixture fixture;
};

void TestAccountPages::initTestCase()
{
    QVERIFY2(fixture.start(), qPrintable(fixture.error()));
    QVERIFY(fixture.addUser("alice", "secret"));
    QVERIFY(fixture.addUser("bob", "hunter2"));
    // Stored by some other means; the pages never let such a name log in.
    QVERIFY(fixture.addUser("bad name", "pw"));
}

QString TestAccountPages::loggedInName(PageClient& client)
{
    const PageValues v = client.get("/left").values();
    return v.value("IsLogin") == QLatin1String("yes") ? v.value("UserName") : QString();
}

void TestAccountPages::loginMarksTheSession()
{
    PageClient client(fixture.port());
    const PageReply reply = client.post("/check", "username=alice&password=secret");
    QCOMPARE(reply.status, 303);
    QCOMPARE(reply.header("location"), QByteArray("/left"));
    QVERIFY(!client.cookieValue("sessionid").isEmpty());
    QCOMPARE(loggedInName(client), QString("alice"));

    // Parameters in the query string work as well.
    PageClient viaQuery(fixture.port());
    QCOMPARE(viaQuery.get("/check?username=bob&password=hunter2").status, 303);
    QCOMPARE(loggedInName(viaQuery), QString("bob"));
}

void TestAccountPages::loginFailures_data()
{
    QTest::addColumn<QByteArray>("form");
    QTest::newRow("wrong password") << QByteArray("username=alice&password=wrong");
    QTest::newRow("unknown user") << QByteArray("username=nobody&password=secret");
    QTest::newRow("empty user") << QByteArray("username=&password=secret");
    QTest::newRow("nothing posted") << QByteArray("x=1");
    QTest::newRow("illegal name, right password") << QByteArray("username=bad%20name&password=pw");
    QTest::newRow("other letter case") << QByteArray("username=Alice&password=secret");
}

void TestAccountPages::loginFailures()
{
    QFETCH(QByteArray, form);
    PageClient client(fixture.port());
    const PageReply reply = client.post("/check", form);
    QCOMPARE(reply.status, 303);
    QCOMPARE(reply.header("location"), QByteArray("/left"));
    QCOMPARE(loggedInName(client), QString());
}

void TestAccountPages::loginWhileLoggedInKeepsTheFirst()
{
    PageClient client(fixture.port());
    QVERIFY(client.login("alice", "secret"));
    const PageReply reply = client.post("/check", "username=bob&password=hunter2");
    QCOMPARE(reply.status, 303);
    QCOMPARE(reply.header("location"), QByteArray("/left"));
    QCOMPARE(loggedInName(client), QString("alice"));
    client.post("/check", "username=alice&password=wrong");
    QCOMPARE(loggedInName(client), QString("alice"));
}

void TestAccountPages::logoutForgetsTheLogin()
{
    PageClient client(fixture.port());
    QVERIFY(client.login("alice", "secret"));
    const QByteArray session = client.cookieValue("sessionid");
    const PageReply reply = client.get("/logout");
    QCOMPARE(reply.status, 303);
    QCOMPARE(reply.header("location"), QByteArray("/"));
    QCOMPARE(loggedInName(client), QString());
    // The session itself lives on.
    QCOMPARE(client.get("/left").cookie("sessionid"), session);
    QVERIFY(client.login("bob", "hunter2"));
    QCOMPARE(client.cookieValue("sessionid"), session);
}

void TestAccountPages::logoutWithoutSessionCreatesNone()
{
    PageClient client(fixture.port());
    const PageReply reply = client.get("/logout");
    QCOMPARE(reply.status, 303);
    QCOMPARE(reply.header("location"), QByteArray("/"));
    QVERIFY(reply.headerValues("set-cookie").isEmpty());
}

void TestAccountPages::registrationForm()
{
    PageClient client(fixture.port());
    for (const QByteArray& target : {QByteArray("/reg"), QByteArray("/reg?user=&pass=x")}) {
        const PageReply reply = client.get(target);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.header("content-type"), QByteArray("text/html; charset=UTF-8"));
        const PageValues v = reply.values();
        QCOMPARE(v.value("Page"), QString("reg"));
        QCOMPARE(v.value("IsGet"), QString("yes"));
        QCOMPARE(v.value("IsError"), QString("unset"));
        QCOMPARE(v.value("ErrorMsg"), QString("{ErrorMsg}"));
        QCOMPARE(v.value("UserName"), QString("{UserName}"));
    }
    // The page does not use the session.
    QVERIFY(client.cookieValue("sessionid").isEmpty());
}

void TestAccountPages::illegalNamesAreRefused_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::newRow("space") << QByteArray("new user");
    QTest::newRow("full stop") << QByteArray("new.user");
    QTest::newRow("full-width comma") << QString("new，user").toUtf8();
    QTest::newRow("euro sign") << QString("€uro").toUtf8();
    QTest::newRow("markup") << QByteArray("<b>x</b>");
}

void TestAccountPages::illegalNamesAreRefused()
{
    QFETCH(QByteArray, user);
    PageClient client(fixture.port());
    const PageValues v = client.post("/reg", "user=" + formValue(user) + "&pass=pw").values();
    QCOMPARE(v.value("IsGet"), QString("no"));
    QCOMPARE(v.value("IsError"), QString("yes"));
    QCOMPARE(v.value("ErrorMsg"), QString("用户名存在非法字符"));
    QCOMPARE(v.value("UserName"), QString("{UserName}"));
    QCOMPARE(
        fixture.queryValue("select count(*) from users where user=?", {QString::fromUtf8(user)})
            .toInt(),
        0);
}

void TestAccountPages::registrationStoresDigestAndAddress()
{
    PageClient client(fixture.port());
    const QString name = QStringLiteral("张三");
    const PageValues v =
        client.post("/reg", "user=" + formValue(name.toUtf8()) + "&pass=p%26ss").values();
    QCOMPARE(v.value("IsGet"), QString("no"));
    QCOMPARE(v.value("IsError"), QString("no"));
    QCOMPARE(v.value("UserName"), name);
    QCOMPARE(v.value("ErrorMsg"), QString("{ErrorMsg}"));

    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash("p&ss", QCryptographicHash::Md5).toHex());
    QCOMPARE(fixture.queryValue("select pass from users where user=?", {name}).toString(), digest);
    QCOMPARE(fixture.queryValue("select ip from users where user=?", {name}).toString(),
             QString("127.0.0.1"));

    // Registration does not log in; the new account can.
    QCOMPARE(loggedInName(client), QString());
    QVERIFY(client.login(name.toUtf8(), "p&ss"));
    QCOMPARE(loggedInName(client), name);

    // An empty password is registered as given.
    PageClient other(fixture.port());
    QCOMPARE(other.post("/reg", "user=carol&pass=").values().value("IsError"), QString("no"));
    QVERIFY(other.login("carol", ""));
}

void TestAccountPages::existingNameIsRefused()
{
    PageClient client(fixture.port());
    const PageValues v = client.get("/reg?user=alice&pass=other").values();
    QCOMPARE(v.value("IsGet"), QString("no"));
    QCOMPARE(v.value("IsError"), QString("yes"));
    QCOMPARE(v.value("ErrorMsg"), QString("用户名已存在!"));
    QCOMPARE(v.value("UserName"), QString("{UserName}"));
    QVERIFY(client.login("alice", "secret"));
}

QTEST_GUILESS_MAIN(TestAccountPages)
#include "tst_accountpages.moc"
