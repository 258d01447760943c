#include <QCryptographicHash>
#include <QtTest>

#include <QScopeGuard>

#include "judgevalues.h"
#include "pageclient.h"
#include "pagefixture.h"
#include "passwordhash.h"

Q_DECLARE_METATYPE(RegistrationPolicy)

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
    void registrationStoresSaltedHashAndAddress();
    void oldStyleAccountLogsInAndGetsTheNewForm();
    void existingNameIsRefused();
    void registrationRules_data();
    void registrationRules();
    void longestNameAndMatchingConfirmation();
    void registrationFollowsTheSetting_data();
    void registrationFollowsTheSetting();
    void registrationSettingIsRead_data();
    void registrationSettingIsRead();
    void loginGivesANewSessionId();
    void logoutGivesANewSessionId();
    void registrationOutcomeIsAPageOfItsOwn();
    void registrationNamesTheWrongCharacter_data();
    void registrationNamesTheWrongCharacter();
    void registrationKeepsWhatWasTyped();
    void registrationOutcomeAddressCannotInjectMarkup();
    void failedLoginSaysSoAndKeepsTheName_data();
    void failedLoginSaysSoAndKeepsTheName();

private:
    QString loggedInName(PageClient& client);
    // Registers through the form as a browser does: the post must be
    // answered by a redirect, whose target is then fetched.
    PageValues registerThroughForm(PageClient& client, const QByteArray& form);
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

PageValues TestAccountPages::registerThroughForm(PageClient& client, const QByteArray& form)
{
    const PageReply reply = client.post("/reg", form);
    const QByteArray location = reply.header("location");
    if (reply.status != 303 || !location.startsWith("/reg?"))
        return PageValues();
    const PageReply page = client.get(location);
    return page.status == 200 ? page.values() : PageValues();
}

void TestAccountPages::loginMarksTheSession()
{
    PageClient client(fixture.port());
    const PageReply reply = client.post("/check", "username=alice&password=secret");
    QCOMPARE(reply.status, 303);
    QCOMPARE(reply.header("location"), QByteArray("/left"));
    QVERIFY(!client.cookieValue("sessionid").isEmpty());
    QCOMPARE(loggedInName(client), QString("alice"));

    // Parameters in the query string of a post work as well.
    PageClient viaQuery(fixture.port());
    QCOMPARE(viaQuery.post("/check?username=bob&password=hunter2", QByteArray()).status, 303);
    QCOMPARE(loggedInName(viaQuery), QString("bob"));
}

void TestAccountPages::loginFailures_data()
{
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<QByteArray>("location");
    const QByteArray failed = "/left?login=failed&name=";
    QTest::newRow("wrong password")
        << QByteArray("username=alice&password=wrong") << failed + "alice";
    QTest::newRow("unknown user") << QByteArray("username=nobody&password=secret")
                                  << failed + "nobody";
    QTest::newRow("empty user") << QByteArray("username=&password=secret") << failed;
    QTest::newRow("nothing posted") << QByteArray("x=1") << QByteArray("/left");
    QTest::newRow("illegal name, right password")
        << QByteArray("username=bad%20name&password=pw") << failed + "bad%20name";
    QTest::newRow("other letter case")
        << QByteArray("username=Alice&password=secret") << failed + "Alice";
}

void TestAccountPages::loginFailures()
{
    QFETCH(QByteArray, form);
    QFETCH(QByteArray, location);
    PageClient client(fixture.port());
    const PageReply reply = client.post("/check", form);
    QCOMPARE(reply.status, 303);
    QCOMPARE(reply.header("location"), location);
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
    const PageReply again = client.post("/check", "username=alice&password=wrong");
    QCOMPARE(again.header("location"), QByteArray("/left"));
    QCOMPARE(loggedInName(client), QString("alice"));
}

void TestAccountPages::logoutForgetsTheLogin()
{
    PageClient client(fixture.port());
    QVERIFY(client.login("alice", "secret"));
    const PageReply reply = client.post("/logout", QByteArray());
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
    const PageReply reply = client.post("/logout", QByteArray());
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
    const PageValues v = registerThroughForm(client, "user=" + formValue(user) + "&pass=pw");
    QCOMPARE(v.value("IsGet"), QString("no"));
    QCOMPARE(v.value("IsError"), QString("yes"));
    QVERIFY2(v.value("ErrorMsg").startsWith(QString("用户名存在非法字符：第 ")),
             qPrintable(v.value("ErrorMsg")));
    QCOMPARE(v.value("UserName"), QString("{UserName}"));
    QCOMPARE(
        fixture.queryValue("select count(*) from users where user=?", {QString::fromUtf8(user)})
            .toInt(),
        0);
}

void TestAccountPages::registrationStoresSaltedHashAndAddress()
{
    PageClient client(fixture.port());
    const QString name = QStringLiteral("张三");
    const PageValues v =
        registerThroughForm(client, "user=" + formValue(name.toUtf8()) + "&pass=p%26ss");
    QCOMPARE(v.value("IsGet"), QString("no"));
    QCOMPARE(v.value("IsError"), QString("no"));
    QCOMPARE(v.value("UserName"), name);
    QCOMPARE(v.value("ErrorMsg"), QString("{ErrorMsg}"));

    const QByteArray stored =
        fixture.queryValue("select pass from users where user=?", {name}).toByteArray();
    QVERIFY2(stored.startsWith("$y$"), stored.constData());
    QCOMPARE(PasswordHash::verify("p&ss", stored), PasswordHash::Check::Match);
    QCOMPARE(fixture.queryValue("select ip from users where user=?", {name}).toString(),
             QString("127.0.0.1"));

    // Registration does not log in; the new account can.
    QCOMPARE(loggedInName(client), QString());
    QVERIFY(client.login(name.toUtf8(), "p&ss"));
    QCOMPARE(loggedInName(client), name);

    // An empty password is refused.
    PageClient other(fixture.port());
    const PageValues refused = registerThroughForm(other, "user=carol&pass=");
    QCOMPARE(refused.value("IsError"), QString("yes"));
    QCOMPARE(refused.value("ErrorMsg"), QString("密码不能为空"));
    QVERIFY(!other.login("carol", ""));
}

// An account from before salted hashes (its row holds the MD5 digest) logs
// in over HTTP with its password, and its row then holds the salted hash.
void TestAccountPages::oldStyleAccountLogsInAndGetsTheNewForm()
{
    QVERIFY(fixture.addOldStyleUser("olga", "old secret"));
    const auto stored = [this] {
        return fixture.queryValue("select pass from users where user='olga'").toByteArray();
    };
    const QByteArray digest = stored();
    QCOMPARE(digest, QCryptographicHash::hash("old secret", QCryptographicHash::Md5).toHex());

    PageClient wrong(fixture.port());
    QVERIFY(!wrong.login("olga", "old secreT"));
    QCOMPARE(stored(), digest);

    PageClient client(fixture.port());
    QVERIFY(client.login("olga", "old secret"));
    QCOMPARE(loggedInName(client), QString("olga"));
    const QByteArray upgraded = stored();
    QVERIFY2(upgraded.startsWith("$y$"), upgraded.constData());
    QCOMPARE(PasswordHash::verify("old secret", upgraded), PasswordHash::Check::Match);

    // The next login goes by the new form.
    PageClient again(fixture.port());
    QVERIFY(again.login("olga", "old secret"));
    QVERIFY(!PageClient(fixture.port()).login("olga", "old secreT"));
    QCOMPARE(stored(), upgraded);
}

void TestAccountPages::existingNameIsRefused()
{
    PageClient client(fixture.port());
    const PageValues v = registerThroughForm(client, "user=alice&pass=other");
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
    const QString tooLong = QStringLiteral("用户名不能超过 32 个字符，你输入了 33 个");
    const QString likeAdmin = QStringLiteral("用户名与管理员的用户名相同或相似");
    auto user = [](const QString& name) {
        return "user=" + formValue(name.toUtf8()) + "&pass=pw&pass2=pw";
    };
    QTest::newRow("zero byte") << QByteArray("user=%00&pass=pw") << empty;
    QTest::newRow("zero byte first") << QByteArray("user=%00abc&pass=pw") << empty;
    QTest::newRow("zero byte inside") << QByteArray("user=ab%00c&pass=pw") << invisible;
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
    const QString illegal = QStringLiteral("用户名存在非法字符");
    const QString likeExisting = QStringLiteral("用户名与一个已有的用户名看起来一样");
    auto codePoints = [](std::initializer_list<uint> list) {
        QString text;
        for (const uint c : list)
            text += QString::fromUcs4(&c, 1);
        return text;
    };
    QTest::newRow("emoji") << user(codePoints({'a', 0x1F600})) << illegal;
    QTest::newRow("heart with a variation selector")
        << user(codePoints({'a', 0x2764, 0xFE0F})) << illegal;
    QTest::newRow("replacement character") << user(codePoints({'b', 0xFFFD, 'b'})) << illegal;
    QTest::newRow("blank Braille pattern") << user(codePoints({'e', 0x2800})) << illegal;
    QTest::newRow("Hangul filler") << user(codePoints({0x3164, 'x'})) << invisible;
    QTest::newRow("Hangul choseong filler") << user(codePoints({'x', 0x115F})) << invisible;
    QTest::newRow("combining grapheme joiner") << user(codePoints({'a', 0x034F, 'b'})) << invisible;
    QTest::newRow("variation selector") << user(codePoints({'a', 0xFE0F})) << invisible;
    QTest::newRow("administrator followed by a no-break space")
        << user(codePoints({'a', 'd', 'm', 'i', 'n', 0x00A0})) << invisible;
    QTest::newRow("administrator with a Cyrillic i")
        << user(codePoints({'a', 'd', 'm', 0x0456, 'n'})) << likeAdmin;
    QTest::newRow("an account's name with a Cyrillic i")
        << user(codePoints({'a', 'l', 0x0456, 'c', 'e'})) << likeExisting;
    QTest::newRow("an account's name with a capital I for l") << user("aIice") << likeExisting;
    QTest::newRow("an account's name with a digit one for l") << user("a1ice") << likeExisting;
    QTest::newRow("empty password")
        << QByteArray("user=dave&pass=&pass2=") << QStringLiteral("密码不能为空");
    QTest::newRow("zero byte in the password") << QByteArray("user=dave&pass=p%00w&pass2=p%00w")
                                               << QStringLiteral("密码不能含有空字符（U+0000）");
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
    const PageValues v = registerThroughForm(client, form);
    QCOMPARE(v.value("IsGet"), QString("no"));
    QCOMPARE(v.value("IsError"), QString("yes"));
    // The reason, with the character it is about where there is one.
    QVERIFY2(v.value("ErrorMsg").startsWith(reason), qPrintable(v.value("ErrorMsg")));
    QCOMPARE(v.value("UserName"), QString("{UserName}"));
    QCOMPARE(fixture.queryValue("select count(*) from users").toInt(), usersBefore);
}

void TestAccountPages::registrationFollowsTheSetting_data()
{
    QTest::addColumn<RegistrationPolicy>("policy");
    QTest::addColumn<bool>("matchRuns");
    QTest::addColumn<QString>("refusal"); // empty: open
    const QString closed = QStringLiteral("现在不开放注册新账号。请向比赛的组织者索取账号。");
    const QString started =
        QStringLiteral("比赛已经开始，比赛期间不开放注册新账号。请向比赛的组织者索取账号。");
    QTest::newRow("open") << RegistrationPolicy::Open << false << QString();
    QTest::newRow("open during a match") << RegistrationPolicy::Open << true << QString();
    QTest::newRow("closed") << RegistrationPolicy::Closed << false << closed;
    QTest::newRow("closed during a match") << RegistrationPolicy::Closed << true << closed;
    QTest::newRow("before the match") << RegistrationPolicy::BeforeMatch << false << QString();
    QTest::newRow("before-match during a match")
        << RegistrationPolicy::BeforeMatch << true << started;
}

void TestAccountPages::registrationFollowsTheSetting()
{
    QFETCH(RegistrationPolicy, policy);
    QFETCH(bool, matchRuns);
    QFETCH(QString, refusal);
    fixture.resetMatchState();
    if (matchRuns)
        QVERIFY(fixture.startMatch());
    const RegistrationPolicy before = registrationPolicy;
    registrationPolicy = policy;
    const auto restore = qScopeGuard([&] {
        registrationPolicy = before;
        fixture.resetMatchState();
    });
    const QByteArray name = "newcomer";
    PageClient client(fixture.port());
    const PageReply form = client.get("/reg");
    const PageReply posted = client.post("/reg", "user=" + name + "&pass=pw&pass2=pw");
    const int stored =
        fixture.queryValue("select count(*) from users where user=?", {QString(name)}).toInt();
    if (refusal.isEmpty()) {
        QCOMPARE(form.status, 200);
        QCOMPARE(form.values().value("IsGet"), QString("yes"));
        QCOMPARE(posted.status, 303);
        QCOMPARE(posted.header("location"), "/reg?registered=" + name);
        QCOMPARE(stored, 1);
        QVERIFY(fixture.exec("delete from users where user=?", {QString(name)}));
        return;
    }
    for (const PageReply& reply : {form, posted}) {
        QCOMPARE(reply.status, 403);
        const PageValues v = reply.values();
        QCOMPARE(v.value("Page"), QString("refused"));
        QCOMPARE(v.value("Title"), QStringLiteral("注册已关闭"));
        QCOMPARE(v.value("Message"), refusal);
    }
    QCOMPARE(stored, 0);
}

void TestAccountPages::registrationSettingIsRead_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<RegistrationPolicy>("policy");
    QTest::newRow("absent") << QVariant() << RegistrationPolicy::Open;
    QTest::newRow("open") << QVariant("open") << RegistrationPolicy::Open;
    QTest::newRow("closed") << QVariant("closed") << RegistrationPolicy::Closed;
    QTest::newRow("before-match") << QVariant("before-match") << RegistrationPolicy::BeforeMatch;
    // A mistyped value never opens registration.
    QTest::newRow("mistyped") << QVariant("opn") << RegistrationPolicy::Closed;
}

void TestAccountPages::registrationSettingIsRead()
{
    QFETCH(QVariant, value);
    QFETCH(RegistrationPolicy, policy);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QSettings contest(dir.filePath("config.ini"), QSettings::IniFormat);
    if (value.isValid())
        contest.setValue("registration", value);
    if (policy == RegistrationPolicy::Closed && value.toString() != "closed")
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("registration=opn is none of"));
    loadContestRules(&contest);
    QCOMPARE(registrationPolicy, policy);
    QSettings none(dir.filePath("empty.ini"), QSettings::IniFormat);
    loadContestRules(&none);
    QCOMPARE(registrationPolicy, RegistrationPolicy::Open);
}

void TestAccountPages::longestNameAndMatchingConfirmation()
{
    PageClient client(fixture.port());
    const QString name(32, QChar(0x674E));
    const PageValues v =
        registerThroughForm(client, "user=" + formValue(name.toUtf8()) + "&pass=pw&pass2=pw");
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
    QCOMPARE(client.post("/logout", QByteArray()).status, 303);
    const QByteArray after = client.cookieValue("sessionid");
    QVERIFY(!after.isEmpty());
    QVERIFY(after != loggedIn);
    QCOMPARE(loggedInName(client), QString());

    // A copy of the logged-in id no longer logs anyone in.
    PageClient copy(fixture.port());
    copy.setCookie("sessionid", loggedIn);
    QCOMPARE(copy.get("/left").values().value("IsLogin"), QString("no"));
}

// Reloading the page a registration ends on never registers again, and
// its address never carries the password.
void TestAccountPages::registrationOutcomeIsAPageOfItsOwn()
{
    PageClient client(fixture.port());
    const PageReply posted = client.post("/reg", "user=erin&pass=s3cret-pw&pass2=s3cret-pw");
    QCOMPARE(posted.status, 303);
    QCOMPARE(posted.header("location"), QByteArray("/reg?registered=erin"));
    QCOMPARE(fixture.queryValue("select count(*) from users where user='erin'").toInt(), 1);
    for (int reload = 0; reload < 2; ++reload) {
        const PageValues v = client.get("/reg?registered=erin").values();
        QCOMPARE(v.value("IsError"), QString("no"));
        QCOMPARE(v.value("UserName"), QString("erin"));
    }
    // The same form again fails as a duplicate, and says so on reload too.
    const PageReply again = client.post("/reg", "user=erin&pass=s3cret-pw&pass2=s3cret-pw");
    QCOMPARE(again.header("location"), QByteArray("/reg?failed=exists&name=erin"));
    QVERIFY(!again.header("location").contains("s3cret"));
    QCOMPARE(client.get(again.header("location")).values().value("ErrorMsg"),
             QString("用户名已存在!"));
    QCOMPARE(fixture.queryValue("select count(*) from users where user='erin'").toInt(), 1);
}

void TestAccountPages::registrationNamesTheWrongCharacter_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    const QString allowed =
        QStringLiteral("用户名可以用字母、数字、下划线和汉字，不能含空格和标点符号。");
    QTest::newRow("full-width comma")
        << QStringLiteral("张三，李四")
        << QStringLiteral("用户名存在非法字符：第 3 个字符是“，”。") + allowed;
    QTest::newRow("space") << QStringLiteral("new user")
                           << QStringLiteral("用户名存在非法字符：第 4 个字符是空格。") + allowed;
    QTest::newRow("zero width space")
        << QString("ab") + QChar(0x200B)
        << QStringLiteral("用户名不能含有控制字符或不可见字符：第 3 个字符是不可见字符 U+200B。");
}

void TestAccountPages::registrationNamesTheWrongCharacter()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    PageClient client(fixture.port());
    const PageValues v =
        registerThroughForm(client, "user=" + formValue(name.toUtf8()) + "&pass=pw&pass2=pw");
    QCOMPARE(v.value("IsError"), QString("yes"));
    QCOMPARE(v.value("ErrorMsg"), message);
}

void TestAccountPages::registrationKeepsWhatWasTyped()
{
    PageClient client(fixture.port());
    const PageReply reply = client.post("/reg", "user=frank&pass=pw-one&pass2=pw-two");
    QCOMPARE(reply.status, 303);
    QVERIFY(!reply.header("location").contains("pw-"));
    const PageValues v = client.get(reply.header("location")).values();
    QCOMPARE(v.value("ErrorMsg"), QString("两次输入的密码不一致"));
    QCOMPARE(v.value("TypedName"), QString("frank"));
    // A blank form keeps nothing.
    QCOMPARE(client.get("/reg").values().value("TypedName"), QString());
}

// The outcome page takes its name from the address anyone can write: what
// it shows is text, and a name that could not be registered is never
// announced as registered.
void TestAccountPages::registrationOutcomeAddressCannotInjectMarkup()
{
    PageClient client(fixture.port());
    const PageValues fake = client.get("/reg?registered=%3Cb%3Ex%3C%2Fb%3E").values();
    QCOMPARE(fake.value("IsGet"), QString("yes"));
    const PageValues typed =
        client.get("/reg?failed=name&name=%22%3E%3Cscript%3E%7BErrorMsg%7D").values();
    QCOMPARE(typed.value("IsError"), QString("yes"));
    QCOMPARE(typed.value("TypedName"), QString("&quot;&gt;&lt;script&gt;&#123;ErrorMsg&#125;"));
    QVERIFY(!typed.value("ErrorMsg").contains("<"));
}

void TestAccountPages::failedLoginSaysSoAndKeepsTheName_data()
{
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<QString>("name");
    QTest::newRow("wrong password") << QByteArray("username=alice&password=wrong") << "alice";
    QTest::newRow("markup in the name")
        << QByteArray("username=%3Ci%3Eal&password=x") << "&lt;i&gt;al";
}

void TestAccountPages::failedLoginSaysSoAndKeepsTheName()
{
    QFETCH(QByteArray, form);
    QFETCH(QString, name);
    PageClient client(fixture.port());
    const PageReply reply = client.post("/check", form);
    QCOMPARE(reply.status, 303);
    QVERIFY(!reply.header("location").contains("password"));
    // What the browser then shows, also after a reload.
    for (int reload = 0; reload < 2; ++reload) {
        const PageValues v = client.get(reply.header("location")).values();
        QCOMPARE(v.value("IsLogin"), QString("no"));
        QCOMPARE(v.value("LoginFailed"), QString("yes"));
        QCOMPARE(v.value("LoginName"), name);
    }
    // A plain side panel says nothing of it, and a logged-in visitor never
    // sees an old failure.
    QCOMPARE(client.get("/left").values().value("LoginFailed"), QString("no"));
    QVERIFY(client.login("alice", "secret"));
    QCOMPARE(client.get(reply.header("location")).values().value("LoginFailed"), QString("no"));
}

QTEST_GUILESS_MAIN(TestAccountPages)
#include "tst_accountpages.moc"
