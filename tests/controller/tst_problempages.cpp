/*
 * Tests the problem set, with its statistics, and the cached problem page against PageFixture's
 * server, whose web cache clock the tests move by hand. initTestCase seeds two users and six
 * problems. Before every test, init resets the match, sets the global matchMode to 1, advances the
 * clock by an hour so every cached page has expired, and restores the order
 * "1003,1001,1002,1004,1005,999". Tests that add rows, change titles or change the order undo
 * their changes or rely on init, because the fixture's database is shared by the whole class.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "judgectlrun.h"
#include "judgevalues.h"
#include "pageclient.h"
#include "pagefixture.h"

// The problem set with its statistics and the cached problem page.
class TestProblemPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void problemSetListsTheMatch();
    void problemSetWithoutOrder();
    void statisticsVisibility_data();
    void statisticsVisibility();
    void problemPageFields();
    void unknownProblemRendersEmpty_data();
    void unknownProblemRendersEmpty();
    void problemPageIsSharedForThirtySeconds();
    void cacheKeyIsTheRawId();
    void everySampleInOrder();
    void renderingsKeyOnTheLanguage();
    void afterTheEndTheMatchIsOver();
    void organiserChangesShowWithinASecond();

private:
    // Runs judgectl on the pages' judge database; its exit code, or -1
    // (with its messages as a warning) when it failed to run or refused.
    static int judgectl(const QStringList& arguments);

    PageFixture fixture;
};

void TestProblemPages::initTestCase()
{
    QVERIFY2(fixture.start(), qPrintable(fixture.error()));
    QVERIFY(fixture.addUser("admin", "boss"));
    QVERIFY(fixture.addUser("alice", "secret"));
    // One ProblemRow is reused, and each addProblem stores its current fields. The
    // accepted/submitted pairs give percentages of 50 (1/2), 33 (1/3), 67 (2/3) and 0 for 0/0.
    ProblemRow p;
    p.id = 1001;
    p.title = "A+B";
    p.accepted = 1;
    p.submitted = 3;
    QVERIFY(fixture.addProblem(p));
    p.id = 1002;
    p.title = "两数之差";
    p.accepted = 2;
    p.submitted = 3;
    QVERIFY(fixture.addProblem(p));
    p.id = 1003;
    p.title = "Half";
    p.accepted = 1;
    p.submitted = 2;
    QVERIFY(fixture.addProblem(p));
    p.id = 1004;
    p.title = "Nobody";
    p.accepted = 0;
    p.submitted = 0;
    QVERIFY(fixture.addProblem(p));
    p.id = 1005;
    // 1 accepted out of 8 is 12.5, and the list expects "13", so halves round up.
    p.title = "Eighth";
    p.accepted = 1;
    p.submitted = 8;
    QVERIFY(fixture.addProblem(p));

    // The description's HTML is expected verbatim. In input, output and tips, < and > are escaped
    // and newlines become <br>, as problemPageFields checks.
    ProblemRow full;
    full.id = 12;
    full.title = "Full";
    full.desc = "<p>Sum <b>two</b> numbers.</p>";
    full.input = "a<b\nline & more";
    full.output = "one > two\n";
    full.sampleInput = "1 2\n";
    full.sampleOutput = "3\n";
    full.tips = "use <long long>";
    full.memoryLimit = 65536;
    full.timeLimit = 1000;
    QVERIFY(fixture.addProblem(full));
}

void TestProblemPages::init()
{
    fixture.resetMatchState();
    // statisticsVisibility changes the global matchMode, so it is set back to 1 here.
    matchMode = 1;
    // Every test starts with the problem pages out of the cache.
    fixture.advanceWebCacheClock(3600 * 1000);
    // 999 has no problem row: it is still listed sixth, with Id "0", an empty name and zero
    // counts.
    QVERIFY(fixture.setMatchOrder("1003,1001,1002,1004,1005,999"));
}

void TestProblemPages::problemSetListsTheMatch()
{
    PageClient client(fixture.port());
    for (const QByteArray& path : {QByteArray("/problemset"), QByteArray("/adminproblem")}) {
        const PageReply reply = client.get(path);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.header("content-type"), QByteArray("text/html; charset=UTF-8"));
        const PageValues v = reply.values();
        QCOMPARE(v.value("Page"), QString("problemset"));
        QCOMPARE(v.value("IsLogin"), QString("no"));
        QCOMPARE(v.value("IsMatchStart"), QString("no"));
        QCOMPARE(v.value("IsProbList"), QString("yes"));
        QCOMPARE(v.value("ErrorMsg"), QString("success."));
        // The six entries are numbered 1 to 6 in the order's sequence, not by id.
        QCOMPARE(v.count("probinfo.item"), 6);
        QCOMPARE(v.values("probinfo.Bh"), QStringList({"1", "2", "3", "4", "5", "6"}));
        QCOMPARE(v.values("probinfo.Id"),
                 QStringList({"1003", "1001", "1002", "1004", "1005", "0"}));
        QCOMPARE(v.values("probinfo.ProbName"),
                 QStringList({"Half", "A+B", "两数之差", "Nobody", "Eighth", ""}));
        QCOMPARE(v.values("probinfo.CorrectPercent"),
                 QStringList({"50", "33", "67", "0", "13", "0"}));
        // Index 1 is problem 1001. Its accepted count links to the status page filtered with
        // res=4, and its submitted count links to the unfiltered status page.
        QCOMPARE(v.values("probinfo.AcTotal").at(1),
                 QString("<a href='/status?res=4&p=1001'>1</a>"));
        QCOMPARE(v.values("probinfo.SubTotal").at(1), QString("<a href='/status?p=1001'>3</a>"));
        QCOMPARE(v.values("probinfo.AcTotal").at(5), QString("<a href='/status?res=4&p=0'>0</a>"));
    }
}

void TestProblemPages::problemSetWithoutOrder()
{
    // Deleting the match rows removes the order, so the page reports "No order." and lists
    // nothing. init restores the order for the next test.
    QVERIFY(fixture.exec("delete from match"));
    PageClient client(fixture.port());
    const PageValues v = client.get("/problemset").values();
    QCOMPARE(v.value("IsProbList"), QString("no"));
    QCOMPARE(v.value("ErrorMsg"), QString("No order."));
    QCOMPARE(v.count("probinfo.item"), 0);
}

void TestProblemPages::statisticsVisibility_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<bool>("shown");
    // Modes 1 and 2 show statistics during a match. Mode 3 hides them from contestants and
    // anonymous visitors while the match runs, shows them to admin, and shows them to everyone
    // when no match is running.
    QTest::newRow("mode 1, running, contestant") << 1 << true << QByteArray("alice") << true;
    QTest::newRow("mode 2, running, anonymous") << 2 << true << QByteArray() << true;
    QTest::newRow("NOI, running, contestant") << 3 << true << QByteArray("alice") << false;
    QTest::newRow("NOI, running, anonymous") << 3 << true << QByteArray() << false;
    QTest::newRow("NOI, running, admin") << 3 << true << QByteArray("admin") << true;
    QTest::newRow("NOI, not running, contestant") << 3 << false << QByteArray("alice") << true;
}

void TestProblemPages::statisticsVisibility()
{
    QFETCH(int, mode);
    QFETCH(bool, running);
    QFETCH(QByteArray, user);
    QFETCH(bool, shown);
    PageClient client(fixture.port());
    if (user == "alice")
        QVERIFY(client.login("alice", "secret"));
    else if (user == "admin")
        QVERIFY(client.login("admin", "boss"));
    matchMode = mode;
    fixture.resetMatchState();
    if (running)
        QVERIFY(fixture.startMatch());

    const PageValues v = client.get("/problemset").values();
    QCOMPARE(v.value("IsMatchStart"), QString(running ? "yes" : "no"));
    QCOMPARE(v.value("IsLogin"), QString(user.isEmpty() ? "no" : "yes"));
    QCOMPARE(v.count("probinfo.item"), 6);
    // When hidden, each of the six entries reads "?".
    const QStringList hidden = {"?", "?", "?", "?", "?", "?"};
    if (shown) {
        QCOMPARE(v.values("probinfo.CorrectPercent").at(0), QString("50"));
        QCOMPARE(v.values("probinfo.SubTotal").at(0), QString("<a href='/status?p=1003'>2</a>"));
    } else {
        QCOMPARE(v.values("probinfo.AcTotal"), hidden);
        QCOMPARE(v.values("probinfo.SubTotal"), hidden);
        QCOMPARE(v.values("probinfo.CorrectPercent"), hidden);
    }
    // Names stay visible either way.
    QCOMPARE(v.values("probinfo.ProbName").at(0), QString("Half"));
}

void TestProblemPages::problemPageFields()
{
    PageClient client(fixture.port());
    QVERIFY(client.login("alice", "secret"));
    QVERIFY(fixture.startMatch());
    const PageReply reply = client.get("/problem?id=12");
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.header("content-type"), QByteArray("text/html; charset=UTF-8"));
    const PageValues v = reply.values();
    QCOMPARE(v.value("Page"), QString("problem"));
    QCOMPARE(v.value("IsLogin"), QString("yes"));
    QCOMPARE(v.value("IsMatchStart"), QString("yes"));
    QCOMPARE(v.value("ProbID"), QString("12"));
    QCOMPARE(v.value("ProbName"), QString("Full"));
    QCOMPARE(v.value("IsMissing"), QString("no"));
    QCOMPARE(v.value("Desc"), QString("<p>Sum <b>two</b> numbers.</p>"));
    // The "&" in the input is not escaped, only < and >. The samples keep their raw newlines.
    QCOMPARE(v.value("Input"), QString("a&lt;b<br>line & more"));
    QCOMPARE(v.value("Output"), QString("one &gt; two<br>"));
    QCOMPARE(v.value("InputSample"), QString("1 2\n"));
    QCOMPARE(v.value("OutputSample"), QString("3\n"));
    QCOMPARE(v.value("Tip"), QString("use &lt;long long&gt;"));
    QCOMPARE(v.value("TimLimit"), QString("1000"));
    QCOMPARE(v.value("MemLimit"), QString("65536"));
    // Offered languages "1", "0", "7" with three compilers: the last names none.
    QCOMPARE(v.count("language.item"), 3);
    QCOMPARE(v.values("language.id"), QStringList({"1", "0", "{language2.id}"}));
    QCOMPARE(v.values("language.name"), QStringList({"GNU C++", "GNU C", "{language2.name}"}));
}

void TestProblemPages::unknownProblemRendersEmpty_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QString>("id");
    QTest::newRow("unknown") << QByteArray("?id=777") << "777";
    // A non-numeric or absent id renders as ProbID "0", while an unknown number keeps its own
    // value.
    QTest::newRow("not a number") << QByteArray("?id=abc") << "0";
    QTest::newRow("missing") << QByteArray() << "0";
}

void TestProblemPages::unknownProblemRendersEmpty()
{
    QFETCH(QByteArray, query);
    QFETCH(QString, id);
    PageClient client(fixture.port());
    const PageReply reply = client.get("/problem" + query);
    // The page says the problem does not exist (the template offers no
    // form then), and so does the status.
    QCOMPARE(reply.status, 404);
    const PageValues v = reply.values();
    QCOMPARE(v.value("IsMissing"), QString("yes"));
    QCOMPARE(v.value("ProbID"), id);
    QCOMPARE(v.value("ProbName"), QString());
    QCOMPARE(v.value("Desc"), QString());
    QCOMPARE(v.value("TimLimit"), QString("0"));
    QCOMPARE(v.value("MemLimit"), QString("0"));
    QCOMPARE(v.count("language.item"), 3);
}

void TestProblemPages::problemPageIsSharedForThirtySeconds()
{
    PageClient alice(fixture.port());
    QVERIFY(alice.login("alice", "secret"));
    const PageValues first = alice.get("/problem?id=1001").values();
    QCOMPARE(first.value("IsLogin"), QString("yes"));
    QCOMPARE(first.value("ProbName"), QString("A+B"));

    // The problem is read from the database at most once in 30 seconds ...
    QVERIFY(fixture.exec("update problem set title='Changed' where id=1001"));
    // 29 seconds after the first render is still inside the 30-second window, so the changed title
    // is not yet read.
    fixture.advanceWebCacheClock(29000);

    // ... but each visitor sees their own login and the match as it is now.
    PageClient anonymous(fixture.port());
    const PageReply cached = anonymous.get("/problem?id=1001");
    QCOMPARE(cached.status, 200);
    QCOMPARE(cached.header("content-type"), QByteArray("text/html; charset=UTF-8"));
    QCOMPARE(cached.values().value("ProbName"), QString("A+B"));
    QCOMPARE(cached.values().value("IsLogin"), QString("no"));
    // The shared copy carries no session: the anonymous reply sets no cookie.
    QVERIFY(cached.headerValues("set-cookie").isEmpty());
    QCOMPARE(alice.get("/problem?id=1001").values().value("IsLogin"), QString("yes"));
    QVERIFY(fixture.startMatch());
    const PageValues running = anonymous.get("/problem?id=1001").values();
    QCOMPARE(running.value("IsMatchStart"), QString("yes"));
    QCOMPARE(running.value("ProbName"), QString("A+B"));
    // Another spelling of the number is the same problem, not another read.
    QCOMPARE(anonymous.get("/problem?id=01001").values().value("ProbName"), QString("A+B"));

    // This brings the total to 30 seconds, which expires the copy, so both visitors read
    // "Changed". The title is then restored for later tests.
    fixture.advanceWebCacheClock(1000);
    const PageValues fresh = anonymous.get("/problem?id=1001").values();
    QCOMPARE(fresh.value("ProbName"), QString("Changed"));
    QCOMPARE(fresh.value("IsLogin"), QString("no"));
    QCOMPARE(alice.get("/problem?id=1001").values().value("ProbName"), QString("Changed"));
    QVERIFY(fixture.exec("update problem set title='A+B' where id=1001"));
}

void TestProblemPages::cacheKeyIsTheRawId()
{
    // Whoever renders a problem first, the next visitor sees their own
    // login, whichever way the number is written.
    PageClient alice(fixture.port());
    QVERIFY(alice.login("alice", "secret"));
    QCOMPARE(alice.get("/problem?id=12").values().value("IsLogin"), QString("yes"));

    PageClient anonymous(fixture.port());
    QCOMPARE(anonymous.get("/problem?id=12").values().value("IsLogin"), QString("no"));
    // The leading zero reaches the page as ProbID "12", with the same problem and the visitor's
    // own login.
    const PageValues other = anonymous.get("/problem?id=012").values();
    QCOMPARE(other.value("IsLogin"), QString("no"));
    QCOMPARE(other.value("ProbID"), QString("12"));
    QCOMPARE(other.value("ProbName"), QString("Full"));
    QCOMPARE(alice.get("/problem?id=012").values().value("IsLogin"), QString("yes"));
}

void TestProblemPages::everySampleInOrder()
{
    // A problem stored with its samples' rows: every one, in position
    // order, braces kept as text (a sample's text never fills a tag).
    QVERIFY(fixture.exec("insert into problem_samples (problem, position, input, output) values"
                         " (1003, 2, '{sample0.input}', '4'), (1003, 1, '1 1', '2'),"
                         " (1003, 3, 'x &lt; y', 'ok')"));
    const PageValues v = fixture.htmlPageAs("/problem?id=1003", QByteArray());
    QCOMPARE(v.value("HasSamples"), QString("yes"));
    QCOMPARE(v.values("sample.number"), QStringList({"1", "2", "3"}));
    QCOMPARE(v.values("sample.input"),
             QStringList({"1 1", "&#123;sample0.input&#125;", "x &lt; y"}));
    QCOMPARE(v.values("sample.output"), QStringList({"2", "4", "ok"}));
    // A problem from before the samples table shows the one of its row.
    const PageValues old = fixture.htmlPageAs("/problem?id=12", QByteArray());
    QCOMPARE(old.values("sample.input"), QStringList({"1 2\n"}));
    QCOMPARE(old.values("sample.output"), QStringList({"3\n"}));
    // And one without any shows none.
    const PageValues none = fixture.htmlPageAs("/problem?id=1004", QByteArray());
    QCOMPARE(none.value("HasSamples"), QString("no"));
    QCOMPARE(none.count("sample.number"), 0);
    QVERIFY(fixture.exec("delete from problem_samples"));
}

void TestProblemPages::renderingsKeyOnTheLanguage()
{
    // One visitor after the other within the cache's 30 seconds: each gets
    // the page in their own language.
    PageClient chinese(fixture.port());
    PageClient english(fixture.port());
    // The second round is served within the cache window. It still gives each visitor their own
    // template only if the cached renderings are kept apart by language.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(
            chinese.get("/problem?id=1001", {{"Accept-Language", "zh-CN"}}).values().value("Page"),
            QString("problem"));
        QCOMPARE(english.get("/problem?id=1001", {{"Accept-Language", "en-US,en"}})
                     .values()
                     .value("Page"),
                 QString("problem-en"));
    }
}

void TestProblemPages::afterTheEndTheMatchIsOver()
{
    // Before any start, IsMatchOver is "no". Admin starts and then ends the match through form
    // posts to /left, after which IsMatchStart is "no" and IsMatchOver is "yes".
    QCOMPARE(fixture.htmlPageAs("/problem?id=1001", QByteArray()).value("IsMatchOver"),
             QString("no"));
    PageClient admin(fixture.port());
    QVERIFY(admin.login("admin", "boss"));
    admin.postForm("/left", "startmatch=1");
    const PageValues running = fixture.htmlPageAs("/problem?id=1001", QByteArray());
    QCOMPARE(running.value("IsMatchStart"), QString("yes"));
    QCOMPARE(running.value("IsMatchOver"), QString("no"));
    admin.postForm("/left", "endmatch=1");
    const PageValues ended = fixture.htmlPageAs("/problem?id=1001", QByteArray());
    QCOMPARE(ended.value("IsMatchStart"), QString("no"));
    QCOMPARE(ended.value("IsMatchOver"), QString("yes"));
}

int TestProblemPages::judgectl(const QStringList& arguments)
{
    // A fresh temporary directory is passed to runJudgectl on each call and removed on return. The
    // database is the global databaseName.
    const QTemporaryDir home;
    const JudgectlRun run = runJudgectl(
        QStringLiteral(JUDGECTL_PROGRAM), home.path(),
        QStringList{QStringLiteral("--db"), QString::fromUtf8(databaseName)} + arguments);
    if (run.exitCode != 0)
        qWarning("judgectl: %s", qPrintable(run.err));
    return run.exitCode;
}

void TestProblemPages::organiserChangesShowWithinASecond()
{
    ProblemRow p;
    p.id = 77;
    p.title = "Before";
    p.timeLimit = 1000;
    p.memoryLimit = 256;
    QVERIFY(fixture.addProblem(p));
    // With only 77 in the order, the problem set lists one name.
    QVERIFY(fixture.setMatchOrder("77"));
    PageClient visitor(fixture.port());
    PageValues page = visitor.get("/problem?id=77").values();
    QCOMPARE(page.value("TimLimit"), QString("1000"));
    // Number 78 is first requested while missing, so the later 200 shows that an empty result is
    // refreshed too, not kept.
    QCOMPARE(visitor.get("/problem?id=78").status, 404);

    // On contest day: a new limit and title, and a problem imported under
    // a number a visitor already found empty.
    QCOMPARE(
        judgectl({"problem", "set", "77", "--time", "2500", "--memory", "64", "--title", "After"}),
        0);
    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkpath("statement"));
    // A minimal own-format package: problem.ini with a title and time limit, plus
    // statement/description.md.
    QFile ini(folder.filePath("problem.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[problem]\ntitle=Late\ntime_limit=3000\n");
    ini.close();
    QFile statement(folder.filePath("statement/description.md"));
    QVERIFY(statement.open(QIODevice::WriteOnly));
    statement.write("Added on contest day.\n");
    statement.close();
    QCOMPARE(judgectl({"problem", "import", folder.path(), "--id", "78"}), 0);

    // The problem set reads the database on every request.
    QCOMPARE(visitor.get("/problemset").values().values("probinfo.ProbName"), QStringList{"After"});
    // The problem pages ask about changes at most twice a second: until
    // then every visitor gets the copy in memory ...
    page = visitor.get("/problem?id=77").values();
    QCOMPARE(page.value("TimLimit"), QString("1000"));
    QCOMPARE(page.value("ProbName"), QString("Before"));
    // ... and within a second everyone sees the change, long before the
    // copy would expire by its age.
    fixture.advanceWebCacheClock(1000);
    page = visitor.get("/problem?id=77").values();
    QCOMPARE(page.value("TimLimit"), QString("2500"));
    QCOMPARE(page.value("MemLimit"), QString("64"));
    QCOMPARE(page.value("ProbName"), QString("After"));
    const PageReply added = visitor.get("/problem?id=78");
    QCOMPARE(added.status, 200);
    QCOMPARE(added.values().value("ProbName"), QString("Late"));
    QCOMPARE(added.values().value("TimLimit"), QString("3000"));

    // A visitor logged in has renderings of their own: fresh as well.
    PageClient alice(fixture.port());
    QVERIFY(alice.login("alice", "secret"));
    QCOMPARE(alice.get("/problem?id=77").values().value("TimLimit"), QString("2500"));

    // Both problems and any samples are removed, and init restores the match order for the next
    // test.
    QVERIFY(fixture.exec("delete from problem where id in (77, 78)"));
    QVERIFY(fixture.exec("delete from problem_samples where problem in (77, 78)"));
}

QTEST_GUILESS_MAIN(TestProblemPages)
#include "tst_problempages.moc"
