/*
 * Starts one server through PageFixture and drives it over real HTTP with PageClient, checking the
 * Page and other template values each reply reports. Each test builds its own clients, so cookies
 * and logins never carry from one row to the next. Data-driven slots pair a _data table with a
 * test that fetches its columns by name. Log tests install the fixture's logger first and poll its
 * text with a timeout instead of reading it once.
 */
#include <QtTest>

#include "judgevalues.h"
#include "pageclient.h"
#include "pagefixture.h"

// Routing, the not-found reply, session cookies and the visitor's name in
// the log, through real requests to the mapper.
class TestRequestMapper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void routesToPages_data();
    void routesToPages();
    void pagesFollowTheBrowserLanguage_data();
    void pagesFollowTheBrowserLanguage();
    void accountTargetsRedirect_data();
    void accountTargetsRedirect();
    void otherPathsGoToStaticFiles_data();
    void otherPathsGoToStaticFiles();
    void pathWithoutSlashIsNotFound();
    void informationPagesShowAdminSectionsToTheAdministratorOnly_data();
    void informationPagesShowAdminSectionsToTheAdministratorOnly();
    void homePageOpensTheAddressedPage_data();
    void homePageOpensTheAddressedPage();
    void pagesCreateSessionsStaticFilesDoNot();
    void validCookieIsRenewedOnStaticFiles();
    void concurrentVisitorsKeepTheirOwnPages();
    void logLinesCarryTheVisitor();
    void everyAnswerCarriesProtectiveHeaders_data();
    void everyAnswerCarriesProtectiveHeaders();
    void requestDataCannotForgeLogLines();
    void messagesWithoutVisitorShowNoPlaceholder();

private:
    // One server and database for every test function; between functions only the match state is
    // reset.
    PageFixture fixture;
};

// A failed start aborts the whole run with the fixture's error text. alice/secret and admin/boss
// are the logins the later tests use, and problem 1 is what /problem?id=1 asks for.
void TestRequestMapper::initTestCase()
{
    QVERIFY2(fixture.start(), qPrintable(fixture.error()));
    QVERIFY(fixture.addUser("alice", "secret"));
    QVERIFY(fixture.addUser("admin", "boss"));
    ProblemRow one;
    one.id = 1;
    one.title = QStringLiteral("One");
    QVERIFY(fixture.addProblem(one));
}

void TestRequestMapper::init()
{
    // Runs before every test function, so a match started by one test does not carry into the
    // next.
    fixture.resetMatchState();
}

// Each row maps an exact path to the Page value of the served template; /adminproblem serves the
// problem set page, and a query string does not change the route.
void TestRequestMapper::routesToPages_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("page");
    QTest::newRow("home") << QByteArray("/") << "index";
    QTest::newRow("problem") << QByteArray("/problem?id=1") << "problem";
    QTest::newRow("submit") << QByteArray("/submit") << "submit";
    QTest::newRow("status") << QByteArray("/status") << "status";
    QTest::newRow("status with query") << QByteArray("/status?p=3") << "status";
    QTest::newRow("standing") << QByteArray("/standing") << "standing";
    QTest::newRow("left") << QByteArray("/left") << "left";
    QTest::newRow("right") << QByteArray("/right") << "right";
    QTest::newRow("faq") << QByteArray("/faq") << "faq";
    QTest::newRow("problemset") << QByteArray("/problemset") << "problemset";
    QTest::newRow("adminproblem") << QByteArray("/adminproblem") << "problemset";
    QTest::newRow("reg") << QByteArray("/reg") << "reg";
    QTest::newRow("showprog") << QByteArray("/showprog?id=1") << "showprog";
}

void TestRequestMapper::routesToPages()
{
    QFETCH(QByteArray, target);
    QFETCH(QString, page);
    PageClient client(fixture.port());
    const PageReply reply = client.get(target);
    QVERIFY(reply.complete);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.values().value("Page"), page);
}

// Only some pages have a German variant. index, reg and submit switch to their -de page on any
// German tag, including a regional one such as de-AT. status stays the same, and French falls back
// to the default page.
void TestRequestMapper::pagesFollowTheBrowserLanguage_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("languages");
    QTest::addColumn<QString>("page");
    QTest::newRow("home, German") << QByteArray("/") << QByteArray("de-DE,de;q=0.9,en;q=0.8")
                                  << "index-de";
    QTest::newRow("home, French") << QByteArray("/") << QByteArray("fr-FR,fr") << "index";
    QTest::newRow("reg, German") << QByteArray("/reg") << QByteArray("de") << "reg-de";
    QTest::newRow("submit, German") << QByteArray("/submit") << QByteArray("de-AT") << "submit-de";
    QTest::newRow("status, German") << QByteArray("/status") << QByteArray("de") << "status";
}

void TestRequestMapper::pagesFollowTheBrowserLanguage()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, languages);
    QFETCH(QString, page);
    PageClient client(fixture.port());
    const PageReply reply = client.get(target, {{"Accept-Language", languages}});
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.values().value("Page"), page);
}

// A POST with an empty body still gets a 303: login sends the visitor to the side panel and logout
// sends them home.
void TestRequestMapper::accountTargetsRedirect_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("location");
    QTest::newRow("login") << QByteArray("/check") << QByteArray("/left");
    QTest::newRow("logout") << QByteArray("/logout") << QByteArray("/");
}

void TestRequestMapper::accountTargetsRedirect()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, location);
    PageClient client(fixture.port());
    const PageReply reply = client.post(target, QByteArray());
    QCOMPARE(reply.status, 303);
    QCOMPARE(reply.header("location"), location);
}

// Paths that name no page fall through to static files. Page names match exactly and by case, so a
// trailing slash, a capital letter or an extra suffix is not found, while hello.txt is served with
// the body "static hello".
void TestRequestMapper::otherPathsGoToStaticFiles_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<bool>("found");
    QTest::newRow("file") << QByteArray("/hello.txt") << true;
    QTest::newRow("trailing slash") << QByteArray("/problem/") << false;
    QTest::newRow("letter case") << QByteArray("/Problem") << false;
    QTest::newRow("prefix") << QByteArray("/statusx") << false;
}

void TestRequestMapper::otherPathsGoToStaticFiles()
{
    QFETCH(QByteArray, target);
    QFETCH(bool, found);
    PageClient client(fixture.port());
    const PageReply reply = client.get(target);
    QVERIFY(reply.complete);
    if (found) {
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, QByteArray("static hello"));
    } else {
        // No page of that name: a missing file is the page "notfound" with
        // status 404; a refused path is refused.
        QVERIFY2(reply.status >= 400, qPrintable(QString::number(reply.status)));
        const QString page = reply.values().value("Page");
        // A 404 must carry the notfound page; any other error status must carry no Page value,
        // which reads as an empty string.
        QCOMPARE(page, reply.status == 404 ? QString("notfound") : QString());
    }
}

// raw sends the bytes as given, here a request line whose target lacks the leading slash. The
// mapper answers it with the notfound page and reports the target back as Address.
void TestRequestMapper::pathWithoutSlashIsNotFound()
{
    PageClient client(fixture.port());
    const PageReply reply =
        client.raw("GET status HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QCOMPARE(reply.status, 404);
    QCOMPARE(reply.reason, QByteArray("Not found"));
    QCOMPARE(reply.header("content-type"), QByteArray("text/html; charset=UTF-8"));
    QCOMPARE(reply.values().value("Page"), QString("notfound"));
    QCOMPARE(reply.values().value("Address"), QString("status"));
    // A mistyped address makes no session.
    QVERIFY(reply.headerValues("set-cookie").isEmpty());
}

// Six rows: each information page for an anonymous visitor, for a contestant and for the
// administrator. Only the admin rows expect IsAdmin to be yes.
void TestRequestMapper::informationPagesShowAdminSectionsToTheAdministratorOnly_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("password");
    QTest::newRow("right, anonymous") << QByteArray("/right") << QByteArray() << QByteArray();
    QTest::newRow("faq, anonymous") << QByteArray("/faq") << QByteArray() << QByteArray();
    QTest::newRow("right, alice") << QByteArray("/right") << QByteArray("alice")
                                  << QByteArray("secret");
    QTest::newRow("faq, alice") << QByteArray("/faq") << QByteArray("alice")
                                << QByteArray("secret");
    QTest::newRow("right, administrator")
        << QByteArray("/right") << QByteArray("admin") << QByteArray("boss");
    QTest::newRow("faq, administrator")
        << QByteArray("/faq") << QByteArray("admin") << QByteArray("boss");
}

void TestRequestMapper::informationPagesShowAdminSectionsToTheAdministratorOnly()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, password);
    QVERIFY(fixture.startMatch());
    PageClient client(fixture.port());
    if (!user.isEmpty())
        QVERIFY(client.login(user, password));
    const PageValues v = client.get(target).values();
    // The Page value is the path without its leading slash, e.g. /right gives right.
    QCOMPARE(v.value("Page"), QString::fromLatin1(target.mid(1)));
    // An anonymous row has an empty user, so UserName must be empty too.
    QCOMPARE(v.value("UserName"), QString::fromUtf8(user));
    QCOMPARE(v.value("IsLogin"), user.isEmpty() ? QString("no") : QString("yes"));
    QCOMPARE(v.value("IsAdmin"), user == "admin" ? QString("yes") : QString("no"));
    QCOMPARE(v.value("IsMatchStart"), QString("no"));
}

// query is appended to / and frame is the MainPage the index embeds. view must name a local page;
// it is percent-decoded, then HTML-escaped for the attribute, and otherwise falls back to /right.
// For example, %2Fstatus%3Fid%3D%E5%BC%A0%26res%3D4 decodes to /status?id=张&res=4, and its &
// becomes &amp;.
void TestRequestMapper::homePageOpensTheAddressedPage_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QString>("frame");
    QTest::newRow("no address") << QByteArray() << "/right";
    QTest::newRow("problem") << QByteArray("?view=/problem%3Fid%3D1001") << "/problem?id=1001";
    QTest::newRow("filtered status list")
        << QByteArray("?view=%2Fstatus%3Fid%3D%E5%BC%A0%26res%3D4") << "/status?id=张&amp;res=4";
    QTest::newRow("standings") << QByteArray("?view=/standing") << "/standing";
    QTest::newRow("faq") << QByteArray("?view=/faq") << "/faq";
    // Pages that read no query get none.
    QTest::newRow("registration without its query")
        << QByteArray("?view=/reg%3Fuser%3Dx%26pass%3Dy") << "/reg";
    // Nothing that changes something, and nothing of another site.
    QTest::newRow("logout") << QByteArray("?view=/logout") << "/right";
    QTest::newRow("match control") << QByteArray("?view=/left%3Fendmatch%3D1") << "/right";
    QTest::newRow("submission") << QByteArray("?view=/submit%3Fprogram%3Dx%26probid%3D1")
                                << "/right";
    // A protocol-relative address leaves the site, so it falls back like a missing address.
    QTest::newRow("another site") << QByteArray("?view=//evil.example/problem") << "/right";
    QTest::newRow("a script") << QByteArray("?view=javascript:alert(1)") << "/right";
    // The embedded quotes are kept but escaped as &quot;, so they cannot close the attribute.
    QTest::newRow("an attribute") << QByteArray("?view=/problem%3Fid%3D1%22onload%3D%22x")
                                  << "/problem?id=1&quot;onload=&quot;x";
}

void TestRequestMapper::homePageOpensTheAddressedPage()
{
    QFETCH(QByteArray, query);
    QFETCH(QString, frame);
    PageClient client(fixture.port());
    const PageReply reply = client.get("/" + query);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.values().value("Page"), QString("index"));
    QCOMPARE(reply.values().value("MainPage"), frame);
}

// Only page routes hand out a session. A served file and a missing file get no Set-Cookie, while
// /right sets sessionid.
void TestRequestMapper::pagesCreateSessionsStaticFilesDoNot()
{
    PageClient client(fixture.port());
    const PageReply file = client.get("/hello.txt");
    QCOMPARE(file.status, 200);
    QVERIFY(file.headerValues("set-cookie").isEmpty());

    const PageReply unknown = client.get("/no-such-file.txt");
    QVERIFY(unknown.headerValues("set-cookie").isEmpty());

    const PageReply page = client.get("/right");
    QVERIFY(!page.cookie("sessionid").isEmpty());

    // A forged session id is ignored and does not earn a cookie here.
    PageClient forged(fixture.port());
    forged.setCookie("sessionid", "{00000000-0000-0000-0000-000000000000}");
    QVERIFY(forged.get("/hello.txt").headerValues("set-cookie").isEmpty());
}

// The cookie issued by the home page is sent back on the file request. The file reply repeats the
// same id with Max-Age=3600, which renews the session instead of creating a new one.
void TestRequestMapper::validCookieIsRenewedOnStaticFiles()
{
    PageClient client(fixture.port());
    const QByteArray id = client.get("/").cookie("sessionid");
    QVERIFY(!id.isEmpty());
    const PageReply file = client.get("/hello.txt");
    QCOMPARE(file.body, QByteArray("static hello"));
    QCOMPARE(file.cookie("sessionid"), id);
    QVERIFY(file.header("set-cookie").contains("Max-Age=3600"));
}

// Four threads, two of them both alice, each log in on their own client and read five pages six
// rounds over. Any page showing another visitor's name, the wrong login state or no page is
// recorded for that thread and reported after all threads have finished.
void TestRequestMapper::concurrentVisitorsKeepTheirOwnPages()
{
    const QList<QByteArray> users = {"alice", "admin", QByteArray(), "alice"};
    const QList<QByteArray> targets = {"/status", "/standing", "/right", "/left", "/problemset"};
    // One list per thread, so no two threads append to the same list. The lambda captures i by
    // value and the rest by reference, which holds because the function waits for the threads
    // before its locals go away.
    QVector<QStringList> mismatches(users.size());
    QVector<QThread*> threads;
    for (int i = 0; i < users.size(); ++i) {
        threads.append(QThread::create([&, i] {
            PageClient client(fixture.port());
            const QByteArray user = users.at(i);
            // The passwords follow initTestCase: boss for admin and secret for everyone else.
            if (!user.isEmpty() && !client.login(user, user == "admin" ? "boss" : "secret")) {
                mismatches[i].append("login failed");
                return;
            }
            const QString expected = QString::fromUtf8(user);
            for (int round = 0; round < 6; ++round) {
                for (const QByteArray& target : targets) {
                    const PageValues v = client.get(target).values();
                    const QString shown = v.value("UserName");
                    // The side panel shows the administrator a fixed title in place of the name,
                    // so that title is what admin expects on /left.
                    const bool sidePanelAdmin = target == "/left" && user == "admin";
                    const QString want = sidePanelAdmin ? QStringLiteral("超级管理员") : expected;
                    // The problem set shows only whether someone is logged in.
                    const bool namesUser = target != "/problemset";
                    if (namesUser && shown != want)
                        mismatches[i].append(QString::fromLatin1(target) + ": " + shown);
                    // IsLogin is checked on every page, including the problem set.
                    if (v.value("IsLogin") != (user.isEmpty() ? "no" : "yes"))
                        mismatches[i].append(QString::fromLatin1(target) + ": IsLogin");
                    if (!v.has("Page"))
                        mismatches[i].append(QString::fromLatin1(target) + ": no page");
                }
            }
        }));
    }
    for (QThread* t : threads)
        t->start();
    for (QThread* t : threads) {
        // Waits up to two minutes per thread, and a thread still running fails the test. Each
        // finished thread is deleted here because QThread::create returns an object without a
        // parent.
        QVERIFY(t->wait(120000));
        delete t;
    }
    for (int i = 0; i < users.size(); ++i)
        QVERIFY2(mismatches.at(i).isEmpty(), qPrintable(mismatches.at(i).join("; ")));
}

// Log lines carry the level, then the visitor's name between bars, then the message. A warning
// raised while serving alice's request therefore follows |alice|, and an anonymous one follows an
// empty ||.
void TestRequestMapper::logLinesCarryTheVisitor()
{
    fixture.installLogger();
    PageClient alice(fixture.port());
    QVERIFY(alice.login("alice", "secret"));

    // The faq test template holds an unterminated block, so serving it logs
    // a warning from inside the request.
    const QString warning =
        QStringLiteral("Template: missing condition end {end IsMatchStart} in faq");
    QCOMPARE(alice.get("/faq").status, 200);
    QTRY_VERIFY_WITH_TIMEOUT(fixture.logText().contains("|alice|" + warning), 20000);

    PageClient anonymous(fixture.port());
    QCOMPARE(anonymous.get("/faq").status, 200);
    QTRY_VERIFY_WITH_TIMEOUT(fixture.logText().contains("||" + warning), 20000);

    // A failed login of a named visitor is logged; one without a name is not.
    anonymous.post("/check", "username=alice&password=wrong");
    QTRY_VERIFY_WITH_TIMEOUT(fixture.logText().contains("CRITICAL||Login failed!"), 20000);
    // The count is taken after the first failure appears. Of the next three posts, only the one
    // naming alice may add a line; the empty name and the name with a space must not be logged.
    const int failures = fixture.logText().count("Login failed!");
    anonymous.post("/check", "username=&password=wrong");
    anonymous.post("/check", "username=bad%20name&password=wrong");
    anonymous.post("/check", "username=alice&password=wrong");
    QTRY_COMPARE_WITH_TIMEOUT(fixture.logText().count("Login failed!"), failures + 1, 20000);
}

// Every kind of answer must carry the same three headers, including a 405 for a GET of /logout and
// a 404 for a missing file.
void TestRequestMapper::everyAnswerCarriesProtectiveHeaders_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    QTest::newRow("home") << QByteArray("/") << 200;
    QTest::newRow("side panel") << QByteArray("/left") << 200;
    QTest::newRow("status list") << QByteArray("/status") << 200;
    QTest::newRow("submission") << QByteArray("/submit") << 200;
    QTest::newRow("method refused") << QByteArray("/logout") << 405;
    QTest::newRow("static file") << QByteArray("/hello.txt") << 200;
    QTest::newRow("missing file") << QByteArray("/nothing-here.txt") << 404;
}

void TestRequestMapper::everyAnswerCarriesProtectiveHeaders()
{
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    PageClient client(fixture.port());
    const PageReply reply = client.get(target);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.header("x-content-type-options"), QByteArray("nosniff"));
    QCOMPARE(reply.header("x-frame-options"), QByteArray("SAMEORIGIN"));
    QCOMPARE(reply.header("referrer-policy"), QByteArray("same-origin"));
}

// The /../ prefix makes the static files refuse the path. After percent decoding, the path holds
// CR LF, a bare LF, an escape sequence and a U+2028 separator.
void TestRequestMapper::requestDataCannotForgeLogLines()
{
    fixture.installLogger();
    // The static files log a refused path as it came; an encoded line break
    // in it must not start a line of its own in the log.
    PageClient client(fixture.port());
    const PageReply reply =
        client.get("/../x%0D%0ACRITICAL|admin|forged%0A%1B[2Jline%E2%80%A8after");
    QVERIFY(reply.status >= 400);
    QTRY_VERIFY_WITH_TIMEOUT(fixture.logText().contains("forged"), 20000);
    // Each physical line is checked. None may begin with the forged level and name, which would
    // happen if a line break got through.
    const QStringList lines = fixture.logText().split(QLatin1Char('\n'));
    for (const QString& line : lines)
        QVERIFY2(!line.startsWith(QLatin1String("CRITICAL|admin|forged")), qPrintable(line));
    // The control characters stay in one line as backslash escapes, e.g. CR LF as \r\n and ESC as
    // \x1b.
    QVERIFY(fixture.logText().contains(
        QStringLiteral("x\\r\\nCRITICAL|admin|forged\\n\\x1b[2Jline\\u2028after")));
}

// A request line without a method and target is broken. The warning is logged before any visitor
// is known, so the name field is empty instead of holding the literal {currentUser}.
void TestRequestMapper::messagesWithoutVisitorShowNoPlaceholder()
{
    fixture.installLogger();
    // Logged while the request is read, before anyone is known.
    PageClient client(fixture.port());
    client.raw("BROKEN\r\n\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(
        fixture.logText().contains("WARNING ||HttpRequest: received broken HTTP request"), 20000);
    QVERIFY(!fixture.logText().contains("{currentUser}"));
}

QTEST_GUILESS_MAIN(TestRequestMapper)
#include "tst_requestmapper.moc"
