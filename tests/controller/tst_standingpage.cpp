#include <QtTest>

#include "judgedatabase.h"
#include "judgevalues.h"
#include "manualclock.h"
#include "matchclock.h"
#include "pageclient.h"
#include "pagefixture.h"
#include "standingstable.h"

// The standings page: the table of the current or an earlier match, the
// rules of each scoring mode on it (the computation itself is tested in
// tst_standings), the match window, the freeze, and what each visitor may
// see.
class TestStandingPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void scoreSumRanking();
    void acceptedCountRanking();
    void modeTwoCells();
    void equalEntriesShareARank();
    void emptyMatchList();
    void problemsOutsideTheMatch();
    void administratorIsNeverRanked_data();
    void administratorIsNeverRanked();
    void endByHandIsHonoured();
    void frozenCellsShowPendingTries();
    void noiMode_data();
    void noiMode();
    void earlierMatchStaysReachable();
    void unknownMatch();
    void downloadEqualsThePage();
    void beforeAnyMatch();
    void sharedTableIsTheFreshComputation();
    void judgedResultShowsWithinResultsMaxAge();
    void problemLetters_data();
    void problemLetters();
    void legendNamesTheLetters();

private:
    void begin(int mode, const QString& order = QStringLiteral("1001,1002"), qint64 endMinute = 0,
               qint64 freezeMinute = 0);
    void judged(const QString& user, int problem, int result, int score, int minute);
    PageValues standing(const QByteArray& user = QByteArray(), const QByteArray& query = {});
    static QString header(const QStringList& problems, const QString& totalHeading);
    static QString row(int rank, const QString& name, const QStringList& cells,
                       const QString& total, const QString& time);
    PageFixture fixture;
    QDateTime matchStart;
    std::unique_ptr<ManualClock> clock;
};

void TestStandingPage::initTestCase()
{
    QVERIFY2(fixture.start(), qPrintable(fixture.error()));
    QVERIFY(fixture.addResultPageData());
    ProblemRow p;
    p.id = 500;
    p.title = "Warm-up";
    QVERIFY(fixture.addProblem(p));
}

void TestStandingPage::init()
{
    // Whole seconds, as stored times are; three hours ago, so the
    // submissions of a match lie in the past.
    matchStart = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 3 * 3600);
    clock = std::make_unique<ManualClock>(matchStart.toMSecsSinceEpoch() + 60 * 60000);
    MatchClock::instance().setClock(clock->clock());
    fixture.resetMatchState();
    QVERIFY(fixture.exec("delete from solution"));
}

void TestStandingPage::cleanup()
{
    MatchClock::instance().setClock(tarnvik::systemClock());
    fixture.resetMatchState();
}

// A match of this mode and problems, started at matchStart; the clock
// stands at its minute 60.
void TestStandingPage::begin(int mode, const QString& order, qint64 endMinute, qint64 freezeMinute)
{
    matchMode = mode;
    QVERIFY(fixture.setMatchOrder(order));
    const qint64 start = matchStart.toMSecsSinceEpoch();
    QVERIFY(fixture.startMatch(start, endMinute ? start + endMinute * 60000 : 0,
                               freezeMinute ? start + freezeMinute * 60000 : 0));
}

void TestStandingPage::judged(const QString& user, int problem, int result, int score, int minute)
{
    SubmissionRow row;
    row.user = user;
    row.problem = problem;
    row.result = result;
    row.score = score;
    // Half a minute in, so the whole minute is plain.
    row.submitTime = PageFixture::localTime(matchStart.addSecs(minute * 60 + 30));
    QVERIFY(fixture.addSubmission(row) > 0);
}

PageValues TestStandingPage::standing(const QByteArray& user, const QByteArray& query)
{
    return fixture.htmlPageAs("/standing" + query, user);
}

QString TestStandingPage::header(const QStringList& problems, const QString& totalHeading)
{
    QString html = "<table id=\"table1\" cellspacing=\"1\" cellpadding=\"5\" width=\"100%%\" "
                   "border=\"1\"><thead><tr><th>序号</th><th>姓名</th>";
    for (const QString& p : problems)
        html += p;
    return html + "<th>" + totalHeading + "</th><th>时间</th></tr></thead><tbody>";
}

QString TestStandingPage::row(int rank, const QString& name, const QStringList& cells,
                              const QString& total, const QString& time)
{
    QString html =
        QString("<tr><td>%1</td><td><a href='/status?id=%2'>%2</a></td>").arg(rank).arg(name);
    for (const QString& c : cells)
        html += "<td>" + c + "</td>";
    return html + "<td>" + total + "</td><td>" + time + "</td></tr>";
}

// Problem columns headed by their letters in the match's order, with the
// title as the tooltip.
static const QStringList kMatchColumns = {
    "<th class=\"problem\" title=\"1001 A+B\"><a href=\"/problem?id=1001\">A</a></th>",
    "<th class=\"problem\" title=\"1002 两数之差\"><a href=\"/problem?id=1002\">B</a></th>",
};

void TestStandingPage::scoreSumRanking()
{
    begin(1);
    // alice: 100 on 1001 at minute 10; 50 on 1002 at minute 20 after a
    // first try of 30. bob: 100 and 100 at once. carol waits.
    judged("alice", 1001, 4, 100, 10);
    judged("alice", 1002, 6, 30, 15);
    judged("alice", 1002, 6, 50, 20);
    judged("bob", 1001, 4, 100, 5);
    judged("bob", 1002, 4, 100, 7);
    judged("carol", 1001, 0, 0, 3);

    const PageValues v = standing();
    QCOMPARE(v.value("Page"), QString("standing"));
    QCOMPARE(v.value("IsMatchStart"), QString("yes"));
    QCOMPARE(v.value("IsLogin"), QString("no"));
    QCOMPARE(v.value("IsAdmin"), QString("no"));
    QCOMPARE(v.value("IsAcm"), QString("no"));
    QCOMPARE(v.value("HasMatch"), QString("yes"));
    QCOMPARE(v.value("MatchStart"), matchStart.toString("yyyy-MM-dd hh:mm"));
    QCOMPARE(v.value("CanDownload"), QString("no"));
    // bob: 0*20+5 + 0*20+7 = 12. alice: 0*20+10 + 2*20+20 = 70. carol has
    // nothing judged yet and is listed with nothing.
    const QString expected = header(kMatchColumns, "总分")
                             + row(1, "bob", {"100", "100"}, "200", "12")
                             + row(2, "alice", {"100", "50"}, "150", "70")
                             + row(3, "carol", {"0", "0"}, "0", "0") + "</tbody></table>";
    QCOMPARE(v.value("sortUsers"), expected);
}

void TestStandingPage::acceptedCountRanking()
{
    begin(2, "1001");
    judged("alice", 1001, 6, 0, 3);
    judged("alice", 1001, 4, 100, 10);
    judged("bob", 1001, 4, 100, 25);

    const PageValues v = standing("alice");
    QCOMPARE(v.value("IsLogin"), QString("yes"));
    QCOMPARE(v.value("UserName"), QString("alice"));
    // The "+1" cells of this mode come with their legend and its penalty.
    QCOMPARE(v.value("IsAcm"), QString("yes"));
    QCOMPARE(v.value("PenaltyMinutes"), QString("20"));
    QCOMPARE(v.value("CompileErrorCounts"), QString("no"));
    // alice: one failed try, 1*20+10 = 30; bob: 25. Both solved one problem.
    const QString expected = header({kMatchColumns.first()}, "AC数")
                             + row(1, "bob", {"+"}, "1", "25") + row(2, "alice", {"+1"}, "1", "30")
                             + "</tbody></table>";
    QCOMPARE(v.value("sortUsers"), expected);
}

void TestStandingPage::modeTwoCells()
{
    begin(2);
    // carol: three failed tries on 1001, none on 1002, and one after her
    // solve of 1002 that does not count.
    judged("carol", 1001, 6, 0, 1);
    judged("carol", 1001, 7, 20, 2);
    judged("carol", 1001, 6, 0, 3);
    judged("carol", 1002, 4, 100, 40);
    judged("carol", 1002, 6, 0, 41);
    // dave: the judge could not judge his 1001 (no test data): it counts
    // nothing; 1002 accepted.
    judged("dave", 1001, 14, 0, 4);
    judged("dave", 1002, 4, 100, 6);

    const QString table = standing().value("sortUsers");
    const QString expected = header(kMatchColumns, "AC数") + row(1, "dave", {"-", "+"}, "1", "6")
                             + row(2, "carol", {"-3", "+"}, "1", "40") + "</tbody></table>";
    QCOMPARE(table, expected);
}

void TestStandingPage::equalEntriesShareARank()
{
    begin(2);
    judged("fred", 1001, 4, 100, 10);
    judged("erin", 1001, 4, 100, 10);
    judged("gina", 1001, 4, 100, 12);
    QCOMPARE(standing().value("sortUsers"),
             header(kMatchColumns, "AC数") + row(1, "erin", {"+", "-"}, "1", "10")
                 + row(1, "fred", {"+", "-"}, "1", "10") + row(3, "gina", {"+", "-"}, "1", "12")
                 + "</tbody></table>");
}

void TestStandingPage::emptyMatchList()
{
    QVERIFY(fixture.exec("delete from match"));
    matchMode = 2;
    QVERIFY(fixture.startMatch(matchStart.toMSecsSinceEpoch()));
    judged("alice", 1001, 4, 100, 10);
    QCOMPARE(standing().value("sortUsers"), header({}, "AC数") + "</tbody></table>");
}

void TestStandingPage::problemsOutsideTheMatch()
{
    begin(1);
    // Only the problems of the match count.
    judged("alice", 1001, 4, 100, 10);
    judged("alice", 500, 4, 40, 2);
    judged("alice", 5000, 4, 100, 1);
    judged("bob", -3, 4, 100, 1);
    QCOMPARE(standing().value("sortUsers"), header(kMatchColumns, "总分")
                                                + row(1, "alice", {"100", "0"}, "100", "10")
                                                + "</tbody></table>");
}

void TestStandingPage::administratorIsNeverRanked_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("totalHeading");
    QTest::addColumn<QStringList>("aliceCells");
    QTest::newRow("accepted or not") << 2 << "AC数" << QStringList{"-1", "-"};
    QTest::newRow("scores") << 1 << "总分" << QStringList{"0", "0"};
    QTest::newRow("olympiad") << 3 << "总分" << QStringList{"0", "0"};
}

void TestStandingPage::administratorIsNeverRanked()
{
    QFETCH(int, mode);
    QFETCH(QString, totalHeading);
    QFETCH(QStringList, aliceCells);
    begin(mode);
    QVERIFY(fixture.endMatch()); // the olympiad shows results once it ended
    judged("admin", 1001, 4, 100, 1);
    judged("admin", 1002, 4, 100, 2);
    judged("alice", 1001, 6, 0, 3);
    const QString time = mode == 3 ? "-" : (mode == 2 ? "0" : "23");
    for (const QByteArray& viewer : {QByteArray(), QByteArray("admin")}) {
        QCOMPARE(standing(viewer).value("sortUsers"), header(kMatchColumns, totalHeading)
                                                          + row(1, "alice", aliceCells, "0", time)
                                                          + "</tbody></table>");
    }
    // The status list still shows the administrator's submissions.
    QCOMPARE(fixture.htmlPageAs("/status", "alice").values("status.user"),
             QStringList({"alice", "admin", "admin"}));
}

void TestStandingPage::endByHandIsHonoured()
{
    begin(2, "1001,1002", 180);
    judged("alice", 1001, 4, 100, 30);
    // The administrator ends the match at minute 60, long before its end.
    QVERIFY(fixture.endMatch());
    judged("bob", 1001, 4, 100, 59);
    judged("bob", 1002, 4, 100, 61);
    judged("alice", 1002, 4, 100, 90);
    const PageValues v = standing("alice");
    QCOMPARE(v.value("MatchEnd"), matchStart.addSecs(3600).toString("yyyy-MM-dd hh:mm"));
    QCOMPARE(v.value("sortUsers"), header(kMatchColumns, "AC数")
                                       + row(1, "alice", {"+", "-"}, "1", "30")
                                       + row(2, "bob", {"+", "-"}, "1", "59") + "</tbody></table>");
}

void TestStandingPage::frozenCellsShowPendingTries()
{
    // Two hours, the last hour frozen; the clock stands at minute 60.
    begin(2, "1001,1002", 120, 60);
    clock->advance(10 * 60000);
    judged("alice", 1001, 6, 0, 20);
    judged("alice", 1001, 6, 0, 62);
    judged("alice", 1001, 4, 100, 65);
    judged("bob", 1002, 4, 100, 30);
    judged("bob", 1001, 0, 0, 69);

    PageValues v = standing("alice");
    QCOMPARE(v.value("IsFrozen"), QString("yes"));
    QCOMPARE(v.value("sortUsers"),
             header(kMatchColumns, "AC数") + row(1, "bob", {"?1", "+"}, "1", "30")
                 + row(2, "alice", {"-1 ?2", "-"}, "0", "0") + "</tbody></table>");
    // The administrator sees everything live.
    QCOMPARE(standing("admin").value("sortUsers"),
             header(kMatchColumns, "AC数") + row(1, "bob", {"-", "+"}, "1", "30")
                 + row(2, "alice", {"+2", "-"}, "1", "105") + "</tbody></table>");
    // Lifted, contestants see it too.
    QVERIFY(MatchClock::instance().liftFreeze());
    v = standing("alice");
    QCOMPARE(v.value("IsFrozen"), QString("no"));
    QCOMPARE(v.value("sortUsers"), standing("admin").value("sortUsers"));
}

void TestStandingPage::noiMode_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("withheld");
    QTest::newRow("contestant, running") << QByteArray("alice") << true << true;
    QTest::newRow("anonymous, running") << QByteArray() << true << true;
    QTest::newRow("admin, running") << QByteArray("admin") << true << false;
    QTest::newRow("contestant, ended") << QByteArray("alice") << false << false;
}

void TestStandingPage::noiMode()
{
    QFETCH(QByteArray, user);
    QFETCH(bool, running);
    QFETCH(bool, withheld);
    begin(3);
    if (!running)
        QVERIFY(fixture.endMatch());
    judged("alice", 1001, 4, 100, 10);
    judged("alice", 1002, 6, 50, 20);

    const PageValues v = standing(user);
    QCOMPARE(v.value("IsAdmin"), QString(user == "admin" ? "yes" : "no"));
    QCOMPARE(v.value("CanDownload"), QString(user == "admin" ? "yes" : "no"));
    if (withheld) {
        QCOMPARE(v.value("sortUsers"), QString("NOI比赛模式，赛时不能查看成绩!"));
    } else {
        QCOMPARE(v.value("sortUsers"), header(kMatchColumns, "总分")
                                           + row(1, "alice", {"100", "50"}, "150", "-")
                                           + "</tbody></table>");
    }
}

// A new match never hides an earlier one: the standings page shows the
// new one and lists both; the earlier one is a link away.
void TestStandingPage::earlierMatchStaysReachable()
{
    begin(2);
    judged("alice", 1001, 4, 100, 10);
    judged("bob", 1001, 6, 0, 12);
    const QString contest = standing().value("sortUsers");
    const qint64 contestId = fixture.queryValue("select max(id) from match_records").toLongLong();
    QCOMPARE(contest, header(kMatchColumns, "AC数") + row(1, "alice", {"+", "-"}, "1", "10")
                          + row(2, "bob", {"-1", "-"}, "0", "0") + "</tbody></table>");

    // A one-minute practice match after the contest, with another problem.
    QVERIFY(fixture.setMatchOrder("500"));
    const qint64 practice = clock->now();
    QVERIFY(fixture.startMatch(practice, practice + 60000));
    PageValues v = standing("alice");
    QCOMPARE(v.value("MatchId"), QString::number(contestId + 1));
    QCOMPARE(v.value("sortUsers"), header({"<th class=\"problem\" title=\"500 Warm-up\"><a "
                                           "href=\"/problem?id=500\">A</a></th>"},
                                          "AC数")
                                       + "</tbody></table>");
    QCOMPARE(v.value("HasMatchList"), QString("yes"));
    QCOMPARE(v.values("match.id"),
             QStringList({QString::number(contestId + 1), QString::number(contestId)}));
    QCOMPARE(v.values("match.shown"), QStringList({"shown", ""}));
    QCOMPARE(v.values("match.state"), QStringList({"进行中", "已结束"}));

    v = standing("alice", "?match=" + QByteArray::number(contestId));
    QCOMPARE(v.value("MatchId"), QString::number(contestId));
    QCOMPARE(v.value("sortUsers"), contest);
    QCOMPARE(v.values("match.shown"), QStringList({"", "shown"}));
    // Its status list too.
    const PageValues status =
        fixture.htmlPageAs("/status?match=" + QByteArray::number(contestId), "alice");
    QCOMPARE(status.value("HasMatchFilter"), QString("yes"));
    QCOMPARE(status.values("status.user"), QStringList({"bob", "alice"}));
    QCOMPARE(status.values("status.time"), QStringList({"12", "10"}));
}

void TestStandingPage::unknownMatch()
{
    begin(2);
    PageClient client(fixture.port());
    for (const QByteArray& query : {QByteArray("?match=9999"), QByteArray("?match=abc")}) {
        const PageReply reply = client.get("/standing" + query);
        QCOMPARE(reply.status, 404);
        QCOMPARE(reply.values().value("sortUsers"), QString("没有这场比赛。"));
    }
}

// The administrator's download holds what the page shows, row by row:
// rank, name, solved, time, then the cells.
void TestStandingPage::downloadEqualsThePage()
{
    begin(2, "1001,1002", 0, 0);
    judged("alice", 1001, 6, 0, 3);
    judged("alice", 1001, 4, 100, 10);
    judged("bob", 1002, 4, 100, 7);
    judged("carol", 1001, 7, 0, 20);
    judged("admin", 1001, 4, 100, 1);
    const QString table = standing("admin").value("sortUsers");
    QStringList pageRows;
    static const QRegularExpression rowPattern("<tr><td>(.*?)</tr>");
    static const QRegularExpression cellPattern("<td>(?:<a [^>]*>)?(.*?)(?:</a>)?</td>");
    auto it = rowPattern.globalMatch(table);
    while (it.hasNext()) {
        QStringList cells;
        auto c = cellPattern.globalMatch("<td>" + it.next().captured(1));
        while (c.hasNext())
            cells << c.next().captured(1);
        // rank, name, cells..., solved, time -> rank, name, solved, time, cells...
        pageRows << (cells.mid(0, 2) + cells.mid(cells.size() - 2) + cells.mid(2, cells.size() - 4))
                        .join(',');
    }
    QCOMPARE(pageRows.size(), 3);

    PageClient admin(fixture.port());
    QVERIFY(admin.login("admin", "pw"));
    const PageReply reply = admin.get("/results");
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.header("content-type"), QByteArray("text/csv; charset=UTF-8"));
    QVERIFY(reply.header("content-disposition").startsWith("attachment; filename=\"standings-"));
    QStringList csv = QString::fromUtf8(reply.body).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(csv.takeFirst(), QString("rank,name,solved,penalty,1001,1002"));
    QCOMPARE(csv, pageRows);

    // Contestants get nothing.
    PageClient alice(fixture.port());
    QVERIFY(alice.login("alice", "pw"));
    QCOMPARE(alice.get("/results").status, 403);
    QCOMPARE(admin.get("/results?match=77").status, 404);
}

void TestStandingPage::beforeAnyMatch()
{
    // Never started: the match list ranks every submission, or nothing
    // under the strict rules.
    matchMode = 2;
    QVERIFY(fixture.setMatchOrder("1001"));
    judged("alice", 1001, 4, 100, 10);
    PageValues v = standing();
    QCOMPARE(v.value("HasMatch"), QString("no"));
    QVERIFY(v.value("sortUsers").contains("alice"));
    strictContestRules = true;
    v = standing();
    strictContestRules = false;
    QCOMPARE(v.value("sortUsers"), header({kMatchColumns.first()}, "AC数") + "</tbody></table>");
}

// One table serves every visitor while the data stay as they are: byte for
// byte what a computation gives at that moment, and a result the judging
// program writes shows on the next request.
void TestStandingPage::sharedTableIsTheFreshComputation()
{
    begin(1);
    judged("alice", 1001, 4, 100, 10);
    judged("bob", 1001, 6, 40, 12);
    judged("bob", 1002, 4, 100, 14);
    const Standings::Rules rules = standingsView(MatchClock::instance().current(), false).rules;
    const QString first = standing().value("sortUsers");
    QCOMPARE(first, buildStandingsTable(rules));
    QCOMPARE(standing("alice").value("sortUsers"), first);
    QCOMPARE(standing("admin").value("sortUsers"), first);

    // The judge judges again: an update, no new row.
    QVERIFY(fixture.exec("update solution set result=4, score=100 where uid='bob' and pid=1001"));
    const QString second = standing().value("sortUsers");
    QVERIFY(second != first);
    QCOMPARE(second, buildStandingsTable(rules));
    QCOMPARE(second, header(kMatchColumns, "总分") + row(1, "bob", {"100", "100"}, "200", "26")
                         + row(2, "alice", {"100", "0"}, "100", "10") + "</tbody></table>");
}

// With the built-in settings the table is shared for up to resultsMaxAge
// (at most a second): a result the judging program writes in the meantime
// shows as soon as that much time has passed, in the table a fresh
// computation gives. The database's own clock seam moves the time.
void TestStandingPage::judgedResultShowsWithinResultsMaxAge()
{
    begin(1);
    const DatabaseOptions builtIn;
    QVERIFY(builtIn.resultsMaxAgeMs > 0);
    QVERIFY(builtIn.resultsMaxAgeMs <= 1000);
    // An hour ahead: what earlier tests left in the shared results is old.
    ManualClock dbClock(QDateTime::currentMSecsSinceEpoch() + 3600 * 1000);
    JudgeDatabase& database = JudgeDatabase::instance();
    database.initialize(QString::fromUtf8(databaseName), builtIn);
    database.setClock(dbClock.clock());
    // Back to what the other tests use, however this one ends.
    struct Restore
    {
        ~Restore()
        {
            DatabaseOptions everyRequest;
            everyRequest.resultsMaxAgeMs = 0;
            JudgeDatabase::instance().initialize(QString::fromUtf8(databaseName), everyRequest);
            JudgeDatabase::instance().setClock(tarnvik::systemClock());
        }
    } restore;

    judged("alice", 1001, 4, 100, 10);
    const QString before = standing().value("sortUsers");
    QCOMPARE(before, header(kMatchColumns, "总分") + row(1, "alice", {"100", "0"}, "100", "10")
                         + "</tbody></table>");

    // The judging program writes a verdict through a connection of its own.
    judged("bob", 1002, 4, 100, 12);
    const QString after = header(kMatchColumns, "总分") + row(1, "alice", {"100", "0"}, "100", "10")
                          + row(2, "bob", {"0", "100"}, "100", "12") + "</tbody></table>";
    dbClock.advance(builtIn.resultsMaxAgeMs - 1);
    QCOMPARE(standing().value("sortUsers"), before); // still the shared table
    dbClock.advance(1);
    QCOMPARE(standing("alice").value("sortUsers"), after);
    QCOMPARE(after,
             buildStandingsTable(standingsView(MatchClock::instance().current(), false).rules));
}

void TestStandingPage::problemLetters_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("letter");
    QTest::newRow("first") << 0 << "A";
    QTest::newRow("twelfth") << 11 << "L";
    QTest::newRow("last single") << 25 << "Z";
    QTest::newRow("first double") << 26 << "AA";
    QTest::newRow("AZ") << 51 << "AZ";
    QTest::newRow("BA") << 52 << "BA";
}

void TestStandingPage::problemLetters()
{
    QFETCH(int, index);
    QFETCH(QString, letter);
    QCOMPARE(problemLetter(index), letter);
}

void TestStandingPage::legendNamesTheLetters()
{
    begin(2, "1002,1001");
    const PageValues v = standing("alice");
    QCOMPARE(v.value("HasProblems"), QString("yes"));
    QCOMPARE(v.values("problem.letter"), QStringList({"A", "B"}));
    QCOMPARE(v.values("problem.id"), QStringList({"1002", "1001"}));
    QCOMPARE(v.values("problem.title"), QStringList({"两数之差", "A+B"}));
    // The columns in the same order under the same letters.
    QVERIFY(
        v.value("sortUsers")
            .contains(
                "<th class=\"problem\" title=\"1002 两数之差\"><a href=\"/problem?id=1002\">A</a></th>"
                "<th class=\"problem\" title=\"1001 A+B\"><a href=\"/problem?id=1001\">B</a></th>"));
}

QTEST_GUILESS_MAIN(TestStandingPage)
#include "tst_standingpage.moc"
