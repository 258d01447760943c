/*
 * Tests the side panel at /left and the home page over HTTP, against the server PageFixture
 * starts, with one PageClient per visitor holding its own login. initTestCase starts the fixture
 * once and adds three users, one of them "Admin", which differs from "admin" only in letter case.
 * init resets the match state before every test, so each test begins with no match running.
 * Besides the rendered values, tests read matchStarted and matchStartTime directly, to check the
 * state itself and not just the page.
 */
#include <QtTest>

#include "judgevalues.h"
#include "pageclient.h"
#include "pagefixture.h"

// The home page and the side panel with the administrator's match control.
class TestSidePanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void homePageSetsNothing();
    void visitorsSeeTheirState_data();
    void visitorsSeeTheirState();
    void adminStartsAndEndsMatches();
    void othersCannotControlTheMatch_data();
    void othersCannotControlTheMatch();
    void bothParametersEndTheMatch();

private:
    // The panel, after posting the form when one is given.
    PageValues left(PageClient& client, const QByteArray& form = QByteArray());
    // One fixture serves every test: the users added in initTestCase stay, and only the match
    // state is reset between tests.
    PageFixture fixture;
};

void TestSidePanel::initTestCase()
{
    QVERIFY2(fixture.start(), qPrintable(fixture.error()));
    QVERIFY(fixture.addUser("admin", "boss"));
    QVERIFY(fixture.addUser("Admin", "boss"));
    QVERIFY(fixture.addUser("alice", "secret"));
}

void TestSidePanel::init()
{
    fixture.resetMatchState();
}

PageValues TestSidePanel::left(PageClient& client, const QByteArray& form)
{
    // An empty form means a GET, so a form of "startmatch=" is still posted because it is not
    // empty.
    const PageReply reply = form.isEmpty() ? client.get("/left") : client.postForm("/left", form);
    // Any reply that is not a 200 HTML page gives empty values, so an error page fails the later
    // comparisons instead of passing for the panel.
    if (reply.status != 200 || reply.header("content-type") != "text/html; charset=UTF-8")
        return PageValues();
    return reply.values();
}

void TestSidePanel::homePageSetsNothing()
{
    PageClient client(fixture.port());
    QVERIFY(client.login("alice", "secret"));
    const PageReply reply = client.get("/");
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.header("content-type"), QByteArray("text/html; charset=UTF-8"));
    const PageValues v = reply.values();
    QCOMPARE(v.value("Page"), QString("index"));
    // The home page fills in none of its fields: the literal "{UserName}" and "unset" come through
    // as written.
    QCOMPARE(v.value("UserName"), QString("{UserName}"));
    QCOMPARE(v.value("IsLogin"), QString("unset"));

    PageClient first(fixture.port());
    // A client that never logged in still gets a session cookie on its first request.
    QVERIFY(!first.get("/").cookie("sessionid").isEmpty());
}

void TestSidePanel::visitorsSeeTheirState_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QString>("shownName");
    QTest::addColumn<QString>("isLogin");
    QTest::addColumn<QString>("isAdmin");
    QTest::newRow("anonymous") << QByteArray() << QByteArray() << ""
                               << "no"
                               << "no";
    QTest::newRow("contestant") << QByteArray("alice") << QByteArray("secret") << "alice"
                                << "yes"
                                << "no";
    // Only the exact lower-case "admin" counts as the administrator and is shown under a fixed
    // title; the "other letter case" row keeps its own name and gets no admin rights.
    QTest::newRow("admin") << QByteArray("admin") << QByteArray("boss") << "超级管理员"
                           << "yes"
                           << "yes";
    QTest::newRow("other letter case") << QByteArray("Admin") << QByteArray("boss") << "Admin"
                                       << "yes"
                                       << "no";
}

void TestSidePanel::visitorsSeeTheirState()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, password);
    QFETCH(QString, shownName);
    QFETCH(QString, isLogin);
    QFETCH(QString, isAdmin);
    PageClient client(fixture.port());
    if (!user.isEmpty())
        QVERIFY(client.login(user, password));
    const PageValues v = left(client);
    QCOMPARE(v.value("Page"), QString("left"));
    QCOMPARE(v.value("UserName"), shownName);
    // DurationSeconds stays empty while no match has started since init.
    QCOMPARE(v.value("DurationSeconds"), QString());
    QCOMPARE(v.value("IsLogin"), isLogin);
    QCOMPARE(v.value("IsMatchStart"), QString("no"));
    QCOMPARE(v.value("IsAdmin"), isAdmin);
}

void TestSidePanel::adminStartsAndEndsMatches()
{
    PageClient admin(fixture.port());
    QVERIFY(admin.login("admin", "boss"));

    // Ending a match that does not run changes nothing.
    PageValues v = left(admin, "endmatch=1");
    QCOMPARE(v.value("IsMatchStart"), QString("no"));
    QCOMPARE(v.value("DurationSeconds"), QString());

    // Despite its name, DurationSeconds holds the start time in epoch milliseconds, so it must
    // have 13 digits and lie between the readings taken around the post.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    v = left(admin, "startmatch=1");
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    QCOMPARE(v.value("IsMatchStart"), QString("yes"));
    const QString firstStart = v.value("DurationSeconds");
    QVERIFY2(QRegularExpression("^\\d{13}$").match(firstStart).hasMatch(), qPrintable(firstStart));
    QVERIFY(firstStart.toLongLong() >= before && firstStart.toLongLong() <= after);
    QVERIFY(matchStarted);

    // Other pages follow the running match.
    PageClient alice(fixture.port());
    // This client never logged in, yet other pages show the running match too.
    QCOMPARE(alice.get("/problemset").values().value("IsMatchStart"), QString("yes"));
    QCOMPARE(left(alice).value("DurationSeconds"), firstStart);

    // Starting again restarts the clock.
    QTRY_VERIFY(QDateTime::currentMSecsSinceEpoch() > firstStart.toLongLong());
    v = left(admin, "startmatch=1");
    QCOMPARE(v.value("IsMatchStart"), QString("yes"));
    const QString secondStart = v.value("DurationSeconds");
    QVERIFY(secondStart.toLongLong() > firstStart.toLongLong());

    // Ending keeps the last start time.
    v = left(admin, "endmatch=1");
    QCOMPARE(v.value("IsMatchStart"), QString("no"));
    // Ending stops the match but leaves the last start time in place for every visitor.
    QCOMPARE(v.value("DurationSeconds"), secondStart);
    QVERIFY(!matchStarted);
    QCOMPARE(left(alice).value("DurationSeconds"), secondStart);
    QCOMPARE(alice.get("/problemset").values().value("IsMatchStart"), QString("no"));

    // Empty parameters do nothing.
    v = left(admin, "startmatch=");
    // A parameter with an empty value is treated as if it were absent.
    QCOMPARE(v.value("IsMatchStart"), QString("no"));
}

void TestSidePanel::othersCannotControlTheMatch_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("password");
    QTest::newRow("anonymous") << QByteArray() << QByteArray();
    QTest::newRow("contestant") << QByteArray("alice") << QByteArray("secret");
    QTest::newRow("other letter case") << QByteArray("Admin") << QByteArray("boss");
}

void TestSidePanel::othersCannotControlTheMatch()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, password);
    PageClient client(fixture.port());
    if (!user.isEmpty())
        QVERIFY(client.login(user, password));
    QCOMPARE(left(client, "startmatch=1").value("IsMatchStart"), QString("no"));
    QVERIFY(!matchStarted);
    // A refused start leaves no start time behind.
    QCOMPARE(QString(matchStartTime), QString());

    PageClient admin(fixture.port());
    QVERIFY(admin.login("admin", "boss"));
    const QString start = left(admin, "startmatch=1").value("DurationSeconds");
    // The non-admin's end is ignored, and the following start leaves the admin's start time
    // unchanged.
    QCOMPARE(left(client, "endmatch=1").value("IsMatchStart"), QString("yes"));
    QVERIFY(matchStarted);
    QCOMPARE(left(client, "startmatch=1").value("DurationSeconds"), start);
}

void TestSidePanel::bothParametersEndTheMatch()
{
    PageClient admin(fixture.port());
    QVERIFY(admin.login("admin", "boss"));
    QCOMPARE(left(admin, "startmatch=1").value("IsMatchStart"), QString("yes"));
    // When both parameters are present, the match ends whatever their order; the reversed order is
    // checked below while nothing runs.
    const PageValues v = left(admin, "endmatch=1&startmatch=1");
    QCOMPARE(v.value("IsMatchStart"), QString("no"));
    QVERIFY(!matchStarted);

    // Also when the match is not running: nothing starts.
    QCOMPARE(left(admin, "startmatch=1&endmatch=1").value("IsMatchStart"), QString("no"));
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestSidePanel)
#include "tst_sidepanel.moc"
