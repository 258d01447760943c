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
    void registrationRules_data();
    void registrationRules();
    void longestNameAndMatchingConfirmation();
    void loginGivesANewSessionId();
    void logoutGivesANewSessionId();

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
    const PageReply reply = client.get("/logout");
    QCOMPARE(reply.status, 303);
    QCOMPARE(reply.header("location"), QByteArray("/"));
    QCOMPARE(loggedInName(client), QString());
    // The browser keeps a session (under a new id) and can log in again.
    const QByteArray session = client.cookieValue("sessionid");
    QVERIFY(!session.isEmpty());
    QCOMPARE(client.get("/left").cookie("sessionid"), session);
    QVERIFY(client.login("bob", "hunter2"));
    QCOMPARE(loggedInName(client), QString("bob"));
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

    // An empty password is refused.
    PageClient other(fixture.port());
    const PageValues refused = other.post("/reg", "user=carol&pass=").values();
    QCOMPARE(refused.value("IsError"), QString("yes"));
    QCOMPARE(refused.value("ErrorMsg"), QString("密码不能为空"));
    QVERIFY(!other.login("carol", ""));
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

void TestAccountPages::registrationRules_data()
{
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<QString>("reason");
    const QString empty = QStringLiteral("用户名不能为空");
    const QString invisible = QStringLiteral("用户名不能含有控制字符或不可见字符");
    const QString tooLong = QStringLiteral("用户名不能超过 32 个字符");
    const QString likeAdmin = QStringLiteral("用户名与管理员的用户名相同或相似");
    auto user = [](const QString& name) {
        return "user=" + formValue(name.toUtf8()) + "&pass=pw&pass2=pw";
    };
    QTest::newRow("zero byte") << QByteArray("user=%00&pass=pw") << empty;
    QTest::newRow("zero byte first") << QByteArray("user=%00abc&pass=pw") << empty;
    QTest::newRow("only blanks") << user("   ") << QStringLiteral("用户名存在非法字符");
    QTest::newRow("tab") << user("a\tb") << invisible;
    QTest::newRow("line feed") << user("a\nb") << invisible;
    QTest::newRow("carriage return") << user("ab\r") << invisible;
    QTest::newRow("next line") << user(QString("a") + QChar(0x85) + "b") << invisible;
    QTest::newRow("zero width space") << user(QString("ali") + QChar(0x200B) + "ce2") << invisible;
    QTest::newRow("zero width joiner") << user(QString("ab") + QChar(0x200D)) << invisible;
    QTest::newRow("right-to-left override") << user(QString(QChar(0x202E)) + "cilA") << invisible;
    QTest::newRow("byte order mark") << user(QString(QChar(0xFEFF)) + "x") << invisible;
    QTest::newRow("line separator") << user(QString("a") + QChar(0x2028) + "b") << invisible;
    QTest::newRow("paragraph separator") << user(QString("a") + QChar(0x2029) + "b") << invisible;
    QTest::newRow("33 characters") << user(QString(33, QLatin1Char('a'))) << tooLong;
    QTest::newRow("33 ideographs") << user(QString(33, QChar(0x5F20))) << tooLong;
    QTest::newRow("administrator in capitals") << user("ADMIN") << likeAdmin;
    QTest::newRow("administrator in full-width letters")
        << user(QString::fromUtf8("ａｄｍｉｎ")) << likeAdmin;
    QTest::newRow("the administrator's own name") << user("admin") << likeAdmin;
    QTest::newRow("empty password")
        << QByteArray("user=dave&pass=&pass2=") << QStringLiteral("密码不能为空");
    QTest::newRow("confirmation differs")
        << QByteArray("user=dave&pass=pw&pass2=pW") << QStringLiteral("两次输入的密码不一致");
    QTest::newRow("confirmation empty")
        << QByteArray("user=dave&pass=pw&pass2=") << QStringLiteral("两次输入的密码不一致");
}

void TestAccountPages::registrationRules()
{
    QFETCH(QByteArray, form);
    QFETCH(QString, reason);
    const int usersBefore = fixture.queryValue("select count(*) from users").toInt();
    PageClient client(fixture.port());
    const PageValues v = client.post("/reg", form).values();
    QCOMPARE(v.value("IsGet"), QString("no"));
    QCOMPARE(v.value("IsError"), QString("yes"));
    QCOMPARE(v.value("ErrorMsg"), reason);
    QCOMPARE(v.value("UserName"), QString("{UserName}"));
    QCOMPARE(fixture.queryValue("select count(*) from users").toInt(), usersBefore);
}

void TestAccountPages::longestNameAndMatchingConfirmation()
{
    PageClient client(fixture.port());
    const QString name(32, QChar(0x674E));
    const PageValues v =
        client.post("/reg", "user=" + formValue(name.toUtf8()) + "&pass=pw&pass2=pw").values();
    QCOMPARE(v.value("IsError"), QString("no"));
    QCOMPARE(v.value("UserName"), name);
    QVERIFY(client.login(name.toUtf8(), "pw"));
}

void TestAccountPages::loginGivesANewSessionId()
{
    PageClient client(fixture.port());
    const QByteArray before = client.get("/left").cookie("sessionid");
    QVERIFY(!before.isEmpty());
    QVERIFY(client.login("alice", "secret"));
    const QByteArray after = client.cookieValue("sessionid");
    QVERIFY(!after.isEmpty());
    QVERIFY(after != before);
    QCOMPARE(loggedInName(client), QString("alice"));

    // Whoever planted or saw the old id holds nothing: it is gone at once.
    PageClient planted(fixture.port());
    planted.setCookie("sessionid", before);
    const PageReply reply = planted.get("/left");
    QCOMPARE(reply.values().value("IsLogin"), QString("no"));
    QVERIFY(reply.cookie("sessionid") != before);
}

void TestAccountPages::logoutGivesANewSessionId()
{
    PageClient client(fixture.port());
    QVERIFY(client.login("alice", "secret"));
    const QByteArray loggedIn = client.cookieValue("sessionid");
    QCOMPARE(client.get("/logout").status, 303);
    const QByteArray after = client.cookieValue("sessionid");
    QVERIFY(!after.isEmpty());
    QVERIFY(after != loggedIn);
    QCOMPARE(loggedInName(client), QString());

    // A copy of the logged-in id no longer logs anyone in.
    PageClient copy(fixture.port());
    copy.setCookie("sessionid", loggedIn);
    QCOMPARE(copy.get("/left").values().value("IsLogin"), QString("no"));
}

QTEST_GUILESS_MAIN(TestAccountPages)
#include "tst_accountpages.moc"
