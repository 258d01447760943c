#include <QtTest>

#include "judgedatabase.h"
#include "judgevalues.h"
#include "manualclock.h"
#include "pageclient.h"
#include "pagefixture.h"
#include "standingstable.h"

// The standings: ranking, penalty arithmetic, the two scoring modes and
// what each visitor may see.
class TestStandingPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void scoreSumRanking();
    void acceptedCountRanking();
    void modeTwoCells();
    void equalEntriesGetConsecutiveRanks();
    void emptyMatchList();
    void problemsOutsideTheTable();
    void noiMode_data();
    void noiMode();
    void sharedTableIsTheFreshComputation();
    void newMatchStartGivesItsOwnTable();
    void judgedResultShowsWithinResultsMaxAge();

private:
    void judged(const QString& user, int problem, int result, int score, int minute);
    PageValues standing(const QByteArray& user = QByteArray());
    static QString header(const QStringList& problems, const QString& totalHeading);
    static QString row(int rank, const QString& name, const QStringList& cells,
                       const QString& total, const QString& time);
    PageFixture fixture;
    QDateTime matchStart;
};

void TestStandingPage::initTestCase()
{
    QVERIFY2(fixture.start(), qPrintable(fixture.error()));
    QVERIFY(fixture.addResultPageData());
    ProblemRow p;
    p.id = 500;
    p.title = "Warm-up";
    QVERIFY(fixture.addProblem(p));

    // Minutes are counted from the start of the match.
    PageClient admin(fixture.port());
    QVERIFY(admin.login("admin", "pw"));
    const QString start = admin.get("/left?startmatch=1").values().value("DurationSeconds");
    QVERIFY(!start.isEmpty());
    matchStart = QDateTime::fromMSecsSinceEpoch(start.toLongLong());
    QVERIFY(admin.get("/left?endmatch=1").status == 200);
}

void TestStandingPage::init()
{
    matchMode = 1;
    matchStarted = false;
    QVERIFY(fixture.exec("delete from solution"));
    QVERIFY(fixture.setMatchOrder("1001,1002"));
}

void TestStandingPage::judged(const QString& user, int problem, int result, int score, int minute)
{
    SubmissionRow row;
    row.user = user;
    row.problem = problem;
    row.result = result;
    row.score = score;
    // Half a minute in, so the whole minute does not depend on milliseconds.
    row.submitTime = PageFixture::localTime(matchStart.addSecs(minute * 60 + 30));
    QVERIFY(fixture.addSubmission(row) > 0);
}

PageValues TestStandingPage::standing(const QByteArray& user)
{
    return fixture.htmlPageAs("/standing", user);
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

static const QStringList kMatchColumns = {
    "<th><a href=\"/problem?id=1001\">A+B</a></th>",
    "<th><a href=\"/problem?id=1002\">两数之差</a></th>",
};

void TestStandingPage::scoreSumRanking()
{
    // alice: 100 on 1001 at minute 10; 50 on 1002 at minute 20 after a
    // first try of 30, both judged. bob: 100 and 100 at once.
    judged("alice", 1001, 4, 100, 10);
    judged("alice", 1002, 6, 30, 15);
    judged("alice", 1002, 6, 50, 20);
    judged("bob", 1001, 4, 100, 5);
    judged("bob", 1002, 4, 100, 7);
    // Waiting submissions do not count.
    judged("carol", 1001, 0, 0, 3);

    const PageValues v = standing();
    QCOMPARE(v.value("Page"), QString("standing"));
    QCOMPARE(v.value("IsMatchStart"), QString("yes"));
    QCOMPARE(v.value("IsLogin"), QString("no"));
    QCOMPARE(v.value("IsAdmin"), QString("no"));
    QCOMPARE(v.value("UserName"), QString());
    QCOMPARE(v.value("IsAcm"), QString("no"));
    // bob: 0*20+5 + 0*20+7 = 12. alice: 0*20+10 + 2*20+20 = 70.
    const QString expected = header(kMatchColumns, "总分")
                             + row(1, "bob", {"100", "100"}, "200", "12")
                             + row(2, "alice", {"100", "50"}, "150", "70") + "</tbody></table>";
    QCOMPARE(v.value("sortUsers"), expected);
}

void TestStandingPage::acceptedCountRanking()
{
    matchMode = 2;
    QVERIFY(fixture.setMatchOrder("1001"));
    judged("alice", 1001, 6, 0, 3);
    judged("alice", 1001, 4, 100, 10);
    judged("bob", 1001, 4, 100, 25);

    const PageValues v = standing("alice");
    QCOMPARE(v.value("IsLogin"), QString("yes"));
    QCOMPARE(v.value("UserName"), QString("alice"));
    // The "+1" cells of this mode come with their legend.
    QCOMPARE(v.value("IsAcm"), QString("yes"));
    // alice: one failed try, 1*20+10 = 30; bob: 25. Both solved one problem.
    const QString expected = header({kMatchColumns.first()}, "AC数")
                             + row(1, "bob", {"+"}, "1", "25") + row(2, "alice", {"+1"}, "1", "30")
                             + "</tbody></table>";
    QCOMPARE(v.value("sortUsers"), expected);
}

void TestStandingPage::modeTwoCells()
{
    matchMode = 2;
    // carol: three failed tries on 1001, none on 1002.
    judged("carol", 1001, 6, 0, 1);
    judged("carol", 1001, 7, 20, 2);
    judged("carol", 1001, 6, 0, 3);
    // dave: full score but the best one is not accepted; a failed 1002.
    judged("dave", 1001, 15, 100, 4);
    judged("dave", 1002, 4, 60, 6);

    const QString table = standing().value("sortUsers");
    // dave: total counts result 4 only: 1; penalty (1*20+4) + (0*20+6) = 30.
    // carol: 0 solved; penalty 3*20 + 2 = 62 (the best-score try is minute 2).
    const QString expected = header(kMatchColumns, "AC数") + row(1, "dave", {"+1", "-"}, "1", "30")
                             + row(2, "carol", {"-3", "-"}, "0", "62") + "</tbody></table>";
    QCOMPARE(table, expected);
}

void TestStandingPage::equalEntriesGetConsecutiveRanks()
{
    judged("erin", 1001, 4, 100, 10);
    judged("fred", 1001, 4, 100, 10);
    const QString table = standing().value("sortUsers");
    const QString erinFirst = header(kMatchColumns, "总分")
                              + row(1, "erin", {"100", "0"}, "100", "10")
                              + row(2, "fred", {"100", "0"}, "100", "10") + "</tbody></table>";
    const QString fredFirst = header(kMatchColumns, "总分")
                              + row(1, "fred", {"100", "0"}, "100", "10")
                              + row(2, "erin", {"100", "0"}, "100", "10") + "</tbody></table>";
    QVERIFY2(table == erinFirst || table == fredFirst, qPrintable(table));
}

void TestStandingPage::emptyMatchList()
{
    QVERIFY(fixture.exec("delete from match"));
    QCOMPARE(standing().value("sortUsers"), header({}, "总分") + "</tbody></table>");
    matchMode = 2;
    QCOMPARE(standing().value("sortUsers"), header({}, "AC数") + "</tbody></table>");

    // Judged rows without any column give their users empty lines.
    judged("alice", 1001, 4, 100, 10);
    QCOMPARE(standing().value("sortUsers"),
             header({}, "AC数") + row(1, "alice", {}, "0", "0") + "</tbody></table>");
}

void TestStandingPage::problemsOutsideTheTable()
{
    // 500 is below the table width but not in the match: it counts without
    // a column. 5000 and -3 have no place in the table and are skipped.
    judged("alice", 1001, 4, 100, 10);
    judged("alice", 500, 4, 40, 2);
    judged("alice", 5000, 4, 100, 1);
    judged("bob", -3, 4, 100, 1);
    const QString expected = header(kMatchColumns, "总分")
                             + row(1, "alice", {"100", "0"}, "140", "12")
                             + row(2, "bob", {"0", "0"}, "0", "0") + "</tbody></table>";
    QCOMPARE(standing().value("sortUsers"), expected);
}

void TestStandingPage::noiMode_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("withheld");
    QTest::newRow("contestant, running") << QByteArray("alice") << true << true;
    QTest::newRow("anonymous, running") << QByteArray() << true << true;
    QTest::newRow("admin, running") << QByteArray("admin") << true << false;
    QTest::newRow("contestant, not running") << QByteArray("alice") << false << false;
}

void TestStandingPage::noiMode()
{
    QFETCH(QByteArray, user);
    QFETCH(bool, running);
    QFETCH(bool, withheld);
    matchMode = 3;
    matchStarted = running;
    judged("alice", 1001, 4, 100, 10);
    judged("alice", 1002, 6, 50, 20);

    const PageValues v = standing(user);
    QCOMPARE(v.value("IsAdmin"), QString(user == "admin" ? "yes" : "no"));
    QCOMPARE(v.value("IsMatchStart"), QString("yes"));
    if (withheld) {
        QCOMPARE(v.value("sortUsers"), QString("NOI比赛模式，赛时不能查看成绩!"));
    } else {
        QCOMPARE(v.value("sortUsers"), header(kMatchColumns, "总分")
                                           + row(1, "alice", {"100", "50"}, "150", "-")
                                           + "</tbody></table>");
    }
}

// One table serves every visitor while the data stay as they are: byte for
// byte what the two queries give at that moment, and a result the judging
// program writes shows on the next request.
void TestStandingPage::sharedTableIsTheFreshComputation()
{
    judged("alice", 1001, 4, 100, 10);
    judged("bob", 1001, 6, 40, 12);
    judged("bob", 1002, 4, 100, 14);
    const QString first = standing().value("sortUsers");
    QCOMPARE(first, buildStandingsTable(currentStandingsKey()));
    QCOMPARE(standing("alice").value("sortUsers"), first);
    QCOMPARE(standing("admin").value("sortUsers"), first);

    // The judge rejudges: an update, no new row.
    QVERIFY(fixture.exec("update solution set result=4, score=100 where uid='bob' and pid=1001"));
    const QString second = standing().value("sortUsers");
    QVERIFY(second != first);
    QCOMPARE(second, buildStandingsTable(currentStandingsKey()));
    QCOMPARE(second, header(kMatchColumns, "总分") + row(1, "bob", {"100", "100"}, "200", "26")
                         + row(2, "alice", {"100", "0"}, "100", "10") + "</tbody></table>");
}

// The minutes count from the match start: another start is another table,
// computed for it and not taken from the shared one of the old start.
void TestStandingPage::newMatchStartGivesItsOwnTable()
{
    judged("alice", 1001, 4, 100, 10);
    const QString before = standing().value("sortUsers");
    QCOMPARE(before, header(kMatchColumns, "总分") + row(1, "alice", {"100", "0"}, "100", "10")
                         + "</tbody></table>");

    const QString savedStart = matchStartTime.load();
    matchStartTime = QString::number(matchStart.addSecs(5 * 60).toMSecsSinceEpoch());
    const QString after = standing().value("sortUsers");
    matchStartTime = savedStart;
    QCOMPARE(after, header(kMatchColumns, "总分") + row(1, "alice", {"100", "0"}, "100", "5")
                        + "</tbody></table>");
    QCOMPARE(standing().value("sortUsers"), before);
}

// With the built-in settings the table is shared for up to resultsMaxAge
// (at most a second): a result the judging program writes in the meantime
// shows as soon as that much time has passed, in the table a fresh
// computation gives. The database's own clock seam moves the time.
void TestStandingPage::judgedResultShowsWithinResultsMaxAge()
{
    const DatabaseOptions builtIn;
    QVERIFY(builtIn.resultsMaxAgeMs > 0);
    QVERIFY(builtIn.resultsMaxAgeMs <= 1000);
    // An hour ahead: what earlier tests left in the shared results is old.
    ManualClock clock(QDateTime::currentMSecsSinceEpoch() + 3600 * 1000);
    JudgeDatabase& database = JudgeDatabase::instance();
    database.initialize(QString::fromUtf8(databaseName), builtIn);
    database.setClock(clock.clock());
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
    clock.advance(builtIn.resultsMaxAgeMs - 1);
    QCOMPARE(standing().value("sortUsers"), before); // still the shared table
    clock.advance(1);
    QCOMPARE(standing("alice").value("sortUsers"), after);
    QCOMPARE(after, buildStandingsTable(currentStandingsKey()));
}

QTEST_GUILESS_MAIN(TestStandingPage)
#include "tst_standingpage.moc"
