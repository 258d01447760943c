/*
 * Runs a server with contest/strictRules on and checks each rule through the pages a contestant
 * and the admin get: the problem set and problem pages before, during and after a match, what
 * /submit refuses or stores, and how /standing and /status leave out submissions made before the
 * start. Each test resets the match state, empties the solution table and sets the match order to
 * 1001 and 1002, which leaves problem 1003 outside the match. startMatch() returns the start the
 * server recorded, so submissions placed with judged() are timed against it.
 */
#include <QtTest>

#include "judgevalues.h"
#include "pageclient.h"
#include "pagefixture.h"

// The strict contest rules of config.ini: problems stay hidden until the
// match starts, programs are taken only while it runs and only for its
// problems, and the standings and the status minutes count only what was
// submitted since the start. The administrator is not bound by them.
class TestStrictRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void problemsHiddenBeforeTheStart();
    void submissionsOnlyForTheRunningMatch();
    void standingsCountOnlySinceTheStart();
    void statusMinutesOnlySinceTheStart();

private:
    QDateTime startMatch(PageClient& admin);
    int judged(const QString& user, int problem, int result, int score, const QDateTime& when);
    int count(const QString& user);
    PageFixture fixture;
};

void TestStrictRules::initTestCase()
{
    // The fixture starts with a default JudgeStore plus the strictRules setting; bob and carol
    // join the users, and problem 1003 exists only to be outside the match order.
    QVERIFY2(fixture.start(JudgeStore(), {{"contest/strictRules", true}}),
             qPrintable(fixture.error()));
    QVERIFY(fixture.addResultPageData());
    for (const char* user : {"bob", "carol"})
        QVERIFY(fixture.addUser(user, "pw"));
    ProblemRow outside;
    outside.id = 1003;
    outside.title = "Not in the match";
    QVERIFY(fixture.addProblem(outside));
}

void TestStrictRules::init()
{
    fixture.resetMatchState();
    matchMode = 1;
    QVERIFY(fixture.exec("delete from solution"));
    QVERIFY(fixture.setMatchOrder("1001,1002"));
    // The problem pages are read afresh in every test.
    fixture.advanceWebCacheClock(3600 * 1000);
}

// Posts startmatch as the logged-in admin and reads the start back from DurationSeconds as
// milliseconds since the epoch; a reply without that value gives the epoch itself.
QDateTime TestStrictRules::startMatch(PageClient& admin)
{
    const QString start = admin.postForm("/left", "startmatch=1").values().value("DurationSeconds");
    return QDateTime::fromMSecsSinceEpoch(start.toLongLong());
}

// Stores a finished submission with an explicit submit time, so a test can place it before or
// after the start.
int TestStrictRules::judged(const QString& user, int problem, int result, int score,
                            const QDateTime& when)
{
    SubmissionRow row;
    row.user = user;
    row.problem = problem;
    row.result = result;
    row.score = score;
    row.submitTime = PageFixture::localTime(when);
    return fixture.addSubmission(row);
}

// Counts a user's rows straight from the table, which is how a refusal is shown to have stored
// nothing.
int TestStrictRules::count(const QString& user)
{
    return fixture.queryValue("select count(*) from solution where uid=?", {user}).toInt();
}

// Before the start alice and an anonymous visitor get IsHidden and no problem names, while the
// admin sees the two match problems, 1003 not among them.
void TestStrictRules::problemsHiddenBeforeTheStart()
{
    PageClient alice(fixture.port());
    QVERIFY(alice.login("alice", "pw"));
    PageClient admin(fixture.port());
    QVERIFY(admin.login("admin", "pw"));

    PageValues set = alice.get("/problemset").values();
    QCOMPARE(set.value("IsHidden"), QString("yes"));
    QCOMPARE(set.count("probinfo.item"), 0);
    PageValues problem = alice.get("/problem?id=1001").values();
    QCOMPARE(problem.value("IsHidden"), QString("yes"));
    QCOMPARE(problem.value("ProbName"), QString());
    QCOMPARE(PageClient(fixture.port()).get("/problem?id=1002").values().value("ProbName"),
             QString());

    // The organiser prepares the match with everything in view.
    set = admin.get("/problemset").values();
    QCOMPARE(set.value("IsHidden"), QString("no"));
    QCOMPARE(set.values("probinfo.ProbName"), QStringList({"A+B", "两数之差"}));
    QCOMPARE(admin.get("/problem?id=1001").values().value("ProbName"), QString("A+B"));

    startMatch(admin);
    set = alice.get("/problemset").values();
    QCOMPARE(set.value("IsHidden"), QString("no"));
    QCOMPARE(set.values("probinfo.ProbName"), QStringList({"A+B", "两数之差"}));
    problem = alice.get("/problem?id=1001").values();
    QCOMPARE(problem.value("IsHidden"), QString("no"));
    QCOMPARE(problem.value("ProbName"), QString("A+B"));

    // Once started, the problems stay readable after the end.
    QCOMPARE(admin.postForm("/left", "endmatch=1").values().value("IsMatchStart"), QString("no"));
    QCOMPARE(alice.get("/problem?id=1002").values().value("ProbName"), QString("两数之差"));
}

void TestStrictRules::submissionsOnlyForTheRunningMatch()
{
    PageClient admin(fixture.port());
    QVERIFY(admin.login("admin", "pw"));
    const QString notRunning = QStringLiteral("比赛没有在进行，现在不能提交。");
    const QString notInMatch = QStringLiteral("这道题不属于本场比赛，不能提交。");
    // Each call logs in on its own client and submits a one-line program in language 0 for the
    // given problem.
    auto post = [this](const QByteArray& user, const QByteArray& problem) {
        PageClient client(fixture.port());
        client.login(user, "pw");
        return client.post("/submit", "program=int+main(){}&lang=0&probid=" + problem).values();
    };

    PageValues v = post("alice", "1001");
    QCOMPARE(v.value("IsRefused"), QString("yes"));
    QCOMPARE(v.value("RefuseMsg"), notRunning);
    QCOMPARE(v.value("IsStored"), QString("no"));
    QCOMPARE(count("alice"), 0);
    // The organiser tries the problems out before the match.
    QCOMPARE(post("admin", "1003").value("IsStored"), QString("yes"));

    startMatch(admin);
    v = post("alice", "1001");
    QCOMPARE(v.value("IsRefused"), QString("no"));
    QCOMPARE(v.value("IsStored"), QString("yes"));
    QCOMPARE(count("alice"), 1);
    // While the match runs, a problem outside its order is refused with its own message and
    // nothing is stored.
    v = post("bob", "1003");
    QCOMPARE(v.value("IsRefused"), QString("yes"));
    QCOMPARE(v.value("RefuseMsg"), notInMatch);
    QCOMPARE(count("bob"), 0);

    QCOMPARE(admin.postForm("/left", "endmatch=1").values().value("IsMatchStart"), QString("no"));
    v = post("carol", "1002");
    QCOMPARE(v.value("IsRefused"), QString("yes"));
    // After the end the refusal says so.
    QCOMPARE(v.value("RefuseMsg"), QStringLiteral("比赛已结束，现在不能提交。"));
    QCOMPARE(count("carol"), 0);
}

// Only rows from the start onward count: bob's earlier wrong answer adds nothing, so he leads with
// 100 at minute 2; alice's earlier accepted 1001 is dropped, leaving 50 from 1002 and second
// place; carol, whose only row came before the start, is not listed.
void TestStrictRules::standingsCountOnlySinceTheStart()
{
    PageClient admin(fixture.port());
    QVERIFY(admin.login("admin", "pw"));
    const QDateTime start = startMatch(admin);
    // Half a minute in, so whole minutes do not depend on milliseconds.
    auto at = [&start](int minutes) { return start.addSecs(minutes * 60 + 30); };

    QVERIFY(judged("alice", 1001, 4, 100, at(-10)) > 0);
    QVERIFY(judged("alice", 1002, 6, 50, at(5)) > 0);
    QVERIFY(judged("bob", 1001, 6, 0, at(-5)) > 0);
    QVERIFY(judged("bob", 1001, 4, 100, at(2)) > 0);
    QVERIFY(judged("carol", 1002, 4, 100, at(-30)) > 0);

    const QString table = admin.get("/standing").values().value("sortUsers");
    const QString expected = QStringLiteral(
        "<table id=\"table1\" cellspacing=\"1\" cellpadding=\"5\" width=\"100%%\" border=\"1\">"
        "<thead><tr><th>序号</th><th>姓名</th>"
        "<th class=\"problem\" title=\"1001 A+B\"><a href=\"/problem?id=1001\">A</a></th>"
        "<th class=\"problem\" title=\"1002 两数之差\"><a href=\"/problem?id=1002\">B</a></th>"
        "<th>总分</th><th>时间</th></tr></thead><tbody>"
        "<tr><td>1</td><td><a href='/status?id=bob'>bob</a></td><td>100</td><td>0</td>"
        "<td>100</td><td>2</td></tr>"
        "<tr><td>2</td><td><a href='/status?id=alice'>alice</a></td><td>0</td><td>50</td>"
        "<td>50</td><td>25</td></tr>"
        "</tbody></table>");
    QCOMPARE(table, expected);
}

// The row sent before the start shows "-" instead of minutes and the one sent at 7:30 shows 7; the
// list is newest first, so the cells read 7 then "-".
void TestStrictRules::statusMinutesOnlySinceTheStart()
{
    PageClient admin(fixture.port());
    QVERIFY(admin.login("admin", "pw"));
    const QDateTime start = startMatch(admin);
    QVERIFY(judged("alice", 1001, 4, 100, start.addSecs(-90)) > 0);
    QVERIFY(judged("alice", 1001, 4, 100, start.addSecs(7 * 60 + 30)) > 0);
    const PageValues v = admin.get("/status").values();
    QCOMPARE(v.values("status.time"), QStringList({"7", "-"}));
}

QTEST_GUILESS_MAIN(TestStrictRules)
#include "tst_strictrules.moc"
