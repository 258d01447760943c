#include <QtTest>

#include "judgevalues.h"
#include "pageclient.h"
#include "matchclock.h"
#include "pagefixture.h"

using Headers = QList<QPair<QByteArray, QByteArray>>;

// Requests that change something - logging in or out, registering,
// submitting, starting or ending a match - are done only when they come
// from the site itself (or from a tool that says nothing about where it
// comes from); a request another site makes a browser send changes
// nothing and gets a page saying so.
class TestCrossSite : public QObject
{
    Q_OBJECT

public:
    enum Action { LogIn, LogOut, Register, Submit, StartMatch, EndMatch };
    Q_ENUM(Action)

private slots:
    void initTestCase();
    void init();

    void stateChanges_data();
    void stateChanges();
    void getFormsAreRefused_data();
    void getFormsAreRefused();
    void readingIsNeverRefused();

private:
    QByteArray site() const;
    QString loggedInName(PageClient& client);
    void prepare(Action action, PageClient& client);
    bool changed(Action action, PageClient& client);
    PageFixture fixture;
};

void TestCrossSite::initTestCase()
{
    QVERIFY2(fixture.start(), qPrintable(fixture.error()));
    QVERIFY(fixture.addResultPageData());
    QVERIFY(fixture.addUser("bob", "pw"));
}

void TestCrossSite::init()
{
    fixture.resetMatchState();
    QVERIFY(fixture.exec("delete from solution"));
    QVERIFY(fixture.exec("delete from users where user='mallory'"));
}

QByteArray TestCrossSite::site() const
{
    return "127.0.0.1:" + QByteArray::number(fixture.port());
}

QString TestCrossSite::loggedInName(PageClient& client)
{
    const PageValues v = client.get("/left").values();
    return v.value("IsLogin") == QLatin1String("yes") ? v.value("UserName") : QString();
}

void TestCrossSite::prepare(Action action, PageClient& client)
{
    switch (action) {
    case LogIn:
    case Register:
        break;
    case LogOut:
    case Submit:
        QVERIFY(client.login("alice", "pw"));
        break;
    case StartMatch:
        QVERIFY(client.login("admin", "pw"));
        break;
    case EndMatch:
        QVERIFY(client.login("admin", "pw"));
        QCOMPARE(client.postForm("/left", "startmatch=1").values().value("IsMatchStart"),
                 QString("yes"));
        break;
    }
}

bool TestCrossSite::changed(Action action, PageClient& client)
{
    switch (action) {
    case LogIn:
        return loggedInName(client) == QLatin1String("bob");
    case LogOut:
        return loggedInName(client).isEmpty();
    case Register:
        return fixture.queryValue("select count(*) from users where user='mallory'").toInt() == 1;
    case Submit:
        return fixture.queryValue("select count(*) from solution").toInt() == 1;
    case StartMatch:
        return matchRunning();
    case EndMatch:
        return !matchRunning();
    }
    return false;
}

void TestCrossSite::stateChanges_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<Headers>("headers");
    QTest::addColumn<bool>("allowed");

    const QByteArray own = "http://" + site();
    const QList<std::tuple<const char*, Headers, bool>> situations = {
        {"a form of another site",
         {{"Sec-Fetch-Site", "cross-site"}, {"Origin", "http://evil.example"}},
         false},
        {"a sibling site", {{"Sec-Fetch-Site", "same-site"}}, false},
        {"another origin", {{"Origin", "http://evil.example"}}, false},
        {"an opaque origin", {{"Origin", "null"}}, false},
        {"a look-alike origin",
         {{"Origin", "http://127.0.0.1.evil.example:" + QByteArray::number(fixture.port())}},
         false},
        {"another port", {{"Origin", "http://127.0.0.1:1"}}, false},
        {"another referer", {{"Referer", "http://evil.example/page.html"}}, false},
        {"a page of the site", {{"Sec-Fetch-Site", "same-origin"}, {"Origin", own}}, true},
        {"an address typed by hand", {{"Sec-Fetch-Site", "none"}}, true},
        {"the own origin", {{"Origin", own}}, true},
        {"the own referer", {{"Referer", own + "/left"}}, true},
        {"a tool", {}, true},
    };
    const QMetaEnum actions = QMetaEnum::fromType<Action>();
    for (int a = 0; a < actions.keyCount(); ++a) {
        for (const auto& situation : situations) {
            QTest::addRow("%s from %s", actions.key(a), std::get<0>(situation))
                << Action(actions.value(a)) << std::get<1>(situation) << std::get<2>(situation);
        }
    }
}

void TestCrossSite::stateChanges()
{
    QFETCH(Action, action);
    QFETCH(Headers, headers);
    QFETCH(bool, allowed);

    PageClient client(fixture.port());
    client.setHost(site());
    prepare(action, client);

    static const QHash<int, QPair<QByteArray, QByteArray>> requests = {
        {LogIn, {"/check", "username=bob&password=pw"}},
        {LogOut, {"/logout", "go=1"}},
        {Register, {"/reg", "user=mallory&pass=pw&pass2=pw"}},
        {Submit, {"/submit", "probid=1001&lang=0&program=int+main(){}"}},
        {StartMatch, {"/left", "startmatch=1"}},
        {EndMatch, {"/left", "endmatch=1"}},
    };
    const auto request = requests.value(action);
    const PageReply reply = client.post(request.first, request.second, headers);
    if (allowed) {
        QVERIFY2(reply.status == 200 || reply.status == 303, reply.reason.constData());
        QVERIFY(changed(action, client));
    } else {
        QCOMPARE(reply.status, 403);
        QCOMPARE(reply.header("content-type"), QByteArray("text/html; charset=UTF-8"));
        const PageValues v = reply.values();
        QCOMPARE(v.value("Page"), QString("refused"));
        QVERIFY(!v.value("Message").isEmpty());
        QVERIFY(!changed(action, client));
    }
}

void TestCrossSite::getFormsAreRefused_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<Headers>("headers");
    // Links and images are GETs: wherever they are - in a statement of
    // this site, on another site, typed by hand - they change nothing.
    const QList<QPair<const char*, Headers>> sources = {
        {"this site", {{"Sec-Fetch-Site", "same-origin"}}},
        {"another site", {{"Sec-Fetch-Site", "cross-site"}, {"Referer", "http://evil.example/"}}},
        {"a tool", {}},
    };
    const QList<std::tuple<const char*, QByteArray, QByteArray>> requests = {
        {"start a match", "admin", "/left?startmatch=1"},
        {"end a match", "admin", "/left?endmatch=1"},
        {"submit a program", "alice", "/submit?probid=1001&lang=0&program=int+main(){}"},
        {"log out", "alice", "/logout"},
        {"log in", "", "/check?username=bob&password=pw"},
        {"register", "", "/reg?user=mallory&pass=pw&pass2=pw"},
    };
    for (const auto& request : requests) {
        for (const auto& source : sources) {
            QTest::addRow("%s from %s", std::get<0>(request), source.first)
                << std::get<1>(request) << std::get<2>(request) << source.second;
        }
    }
}

void TestCrossSite::getFormsAreRefused()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, target);
    QFETCH(Headers, headers);
    PageClient client(fixture.port());
    client.setHost(site());
    if (!user.isEmpty())
        QVERIFY(client.login(user, "pw"));
    if (target.contains("endmatch"))
        QCOMPARE(client.postForm("/left", "startmatch=1").values().value("IsMatchStart"),
                 QString("yes"));
    const bool running = matchRunning();
    const PageReply reply = client.get(target, headers);
    QCOMPARE(reply.status, 405);
    QCOMPARE(reply.header("allow"), QByteArray("POST"));
    QCOMPARE(reply.header("content-type"), QByteArray("text/html; charset=UTF-8"));
    QCOMPARE(reply.values().value("Page"), QString("refused"));
    // Still as logged in (or out) as before, and nothing else changed.
    QCOMPARE(loggedInName(client), QString(user == "admin" ? "超级管理员" : user));
    QCOMPARE(matchRunning(), running);
    QCOMPARE(fixture.queryValue("select count(*) from solution").toInt(), 0);
    QCOMPARE(fixture.queryValue("select count(*) from users where user='mallory'").toInt(), 0);
}

void TestCrossSite::readingIsNeverRefused()
{
    // Pages that only show something are linked to from anywhere.
    PageClient client(fixture.port());
    client.setHost(site());
    QVERIFY(client.login("alice", "pw"));
    const Headers foreign = {{"Sec-Fetch-Site", "cross-site"}, {"Referer", "http://evil.example/"}};
    for (const QByteArray& target :
         {QByteArray("/"), QByteArray("/left"), QByteArray("/status"), QByteArray("/standing"),
          QByteArray("/problemset"), QByteArray("/problem?id=1001"), QByteArray("/reg"),
          QByteArray("/submit"), QByteArray("/faq")}) {
        const PageReply reply = client.get(target, foreign);
        QVERIFY2(reply.status == 200, target.constData());
    }
    QCOMPARE(loggedInName(client), QString("alice"));
}

QTEST_GUILESS_MAIN(TestCrossSite)
#include "tst_crosssite.moc"
