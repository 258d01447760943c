/*
 * Tests the match controls by posting forms to /left as the administrator and then reading the
 * values of rendered pages as a contestant, as the administrator or with no login, plus the newest
 * match_records row. Time moves only when a test advances it: init() seeds a ManualClock, hands it
 * to the MatchClock singleton, clears the match state, solutions and announcements, and sets
 * matchMode to 2. cleanup() restores the system clock and clears the match state again. restart()
 * empties the singleton's memory, so the next page read must rebuild the match from the database.
 */
#include <QtTest>

#include "judgevalues.h"
#include "manualclock.h"
#include "matchclock.h"
#include "pageclient.h"
#include "pagefixture.h"

// The administrator's match clock in the side panel: a match with a length
// or an end time that ends by itself, its record in the judge database
// surviving a restart and seen by another front end, the scoreboard
// freeze, and the announcements every contestant sees.
class TestMatchClock : public QObject
{
    Q_OBJECT

private slots:
    // Runs once. The match order set here is what startWithLengthAndFreeze later finds copied into
    // the record, as "1001,1002/2/20".
    void initTestCase();
    void init();
    void cleanup();

    void startWithLengthAndFreeze();
    void startWithEndTime();
    void impossiblePlansAreRefused_data();
    void impossiblePlansAreRefused();
    void matchEndsByItself();
    void stateSurvivesRestart();
    void anotherFrontEndSeesTheMatch();
    void everyStartIsKept();
    void frozenScoreboard();
    void freezeAsLongAsTheMatch();
    void announcements();
    void panelTimesCarryTheYearOfAnotherYear();
    void endedMatchSaysSo();
    void announcementsOnlyByPostFromTheAdministrator_data();
    void announcementsOnlyByPostFromTheAdministrator();

private:
    // Logs in a fresh administrator client for every call, so each control step is its own
    // session. If the login fails it returns an empty PageReply, and the caller's status
    // comparison then fails.
    PageReply control(const QByteArray& form, const QList<QPair<QByteArray, QByteArray>>& = {});
    // The newest match record: started, planned_end, ended, freeze, freeze_lifted.
    QVariantList record();
    // Clears the in-memory match without touching the database.
    void restart();
    // Formats against the manual clock's year, not the real one.
    QString panelTime(qint64 ms) const;
    PageFixture fixture;
    // Recreated by every init(), so each test starts at the current whole second.
    std::unique_ptr<ManualClock> clock;
};

// A time as the panel shows it: with the year only when it is not this one.
QString TestMatchClock::panelTime(qint64 ms) const
{
    // Local time, the same conversion the expected panel strings use.
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(ms);
    // The year is taken from the manual clock's now. A time in that year gives "MM-dd hh:mm"; a
    // time in any other year, earlier or later, gives "yyyy-MM-dd hh:mm".
    const bool thisYear =
        time.date().year() == QDateTime::fromMSecsSinceEpoch(clock->now()).date().year();
    return time.toString(thisYear ? "MM-dd hh:mm" : "yyyy-MM-dd hh:mm");
}

void TestMatchClock::initTestCase()
{
    QVERIFY2(fixture.start(), qPrintable(fixture.error()));
    QVERIFY(fixture.addResultPageData());
    QVERIFY(fixture.addUser("bob", "pw"));
    QVERIFY(fixture.setMatchOrder("1001,1002"));
}

void TestMatchClock::init()
{
    // Whole seconds, as the stored submission times are.
    clock = std::make_unique<ManualClock>(QDateTime::currentSecsSinceEpoch() * 1000);
    MatchClock::instance().setClock(clock->clock());
    // With no match and no announcements left over, counts such as 0 and 2 in the tests refer only
    // to rows the test itself made.
    fixture.resetMatchState();
    matchMode = 2;
    QVERIFY(fixture.exec("delete from solution"));
    QVERIFY(fixture.exec("delete from announcements"));
}

void TestMatchClock::cleanup()
{
    // Puts the real clock back so nothing after this test keeps reading frozen time.
    MatchClock::instance().setClock(tarnvik::systemClock());
    fixture.resetMatchState();
}

PageReply TestMatchClock::control(const QByteArray& form,
                                  const QList<QPair<QByteArray, QByteArray>>& headers)
{
    PageClient admin(fixture.port());
    if (!admin.login("admin", "pw"))
        return PageReply();
    // A successful control redirects with 303 to /left; a refused one redirects to
    // /left?refused=<code>.
    return admin.post("/left", form, headers);
}

QVariantList TestMatchClock::record()
{
    QVariantList values;
    // Each column comes from its own query on the highest id, so the five values describe one row
    // only while no match starts between the queries.
    for (const char* column : {"started", "planned_end", "ended", "freeze", "freeze_lifted"})
        values << fixture.queryValue(
            QStringLiteral("select %1 from match_records order by id desc limit 1").arg(column));
    return values;
}

// What a new server process does with the match: nothing in memory, the
// state from the database.
void TestMatchClock::restart()
{
    MatchClock& match = MatchClock::instance();
    // matchStarted must read false straight after the reset; only the next page request may bring
    // it back from match_records.
    match.reset();
    QVERIFY(!matchStarted);
}

void TestMatchClock::startWithLengthAndFreeze()
{
    const qint64 start = clock->now();
    // Length and freeze are in minutes. The end is start + 90 * 60000 = start + 5,400,000 ms, and
    // the freeze begins 30 minutes before it, at minute 60.
    const PageReply reply = control("startmatch=1&length=90&freeze=30");
    QCOMPARE(reply.status, 303);
    QCOMPARE(reply.header("location"), QByteArray("/left"));

    const PageValues v = fixture.htmlPageAs("/left", "alice");
    QCOMPARE(v.value("IsMatchStart"), QString("yes"));
    QCOMPARE(v.value("DurationSeconds"), QString::number(start));
    QCOMPARE(v.value("HasEnd"), QString("yes"));
    QCOMPARE(v.value("EndMs"), QString::number(start + 90 * 60000));
    QCOMPARE(v.value("EndTime"), panelTime(start + 90 * 60000));
    QCOMPARE(v.value("HasFreeze"), QString("yes"));
    QCOMPARE(v.value("IsFrozen"), QString("no"));
    // The clock has not moved since the start, so the server's now equals the start.
    QCOMPARE(v.value("ServerNow"), QString::number(start));

    const QVariantList stored = record();
    QCOMPARE(stored.at(0).toLongLong(), start);
    QCOMPARE(stored.at(1).toLongLong(), start + 90 * 60000);
    QVERIFY(stored.at(2).isNull());
    // The stored freeze is the moment it begins: 90 - 30 = 60 minutes after the start.
    QCOMPARE(stored.at(3).toLongLong(), start + 60 * 60000);
    // The freeze has not been lifted yet.
    QCOMPARE(stored.at(4).toInt(), 0);
    // The match list and the scoring rules of its start come along.
    QCOMPARE(fixture
                 .queryValue("select problems || '/' || mode || '/' || penalty_minutes"
                             " from match_records")
                 .toString(),
             QString("1001,1002/2/20"));
}

void TestMatchClock::startWithEndTime()
{
    // Two hours and a minute ahead. Formatting to minutes drops at most 59 seconds, so the end
    // still lies in the future.
    const QDateTime end = QDateTime::fromMSecsSinceEpoch(clock->now()).addSecs(2 * 3600 + 60);
    const QByteArray endAt = end.toString("yyyy-MM-ddThh:mm").toLatin1();
    QCOMPARE(control("startmatch=1&endat=" + formValue(endAt)).status, 303);
    const PageValues v = fixture.htmlPageAs("/left", "alice");
    QCOMPARE(v.value("IsMatchStart"), QString("yes"));
    // The expected end comes from parsing the same minute-precision text as local time, not from
    // the clock value, because the seconds were dropped.
    const QDateTime shownEnd = QDateTime::fromString(QString::fromLatin1(endAt), Qt::ISODate);
    QCOMPARE(v.value("EndMs"), QString::number(shownEnd.toMSecsSinceEpoch()));
    // Only an end was given, with no freeze.
    QCOMPARE(v.value("HasFreeze"), QString("no"));
}

void TestMatchClock::impossiblePlansAreRefused_data()
{
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<QByteArray>("code");
    // Uses the real time. init() seeds the manual clock from the real time, so an hour earlier is
    // in the past for it as well.
    const QByteArray past =
        QDateTime::currentDateTime().addSecs(-3600).toString("yyyy-MM-ddThh:mm").toLatin1();
    // Every problem with the length or the end time is reported under "length" and every problem
    // with the freeze under "freeze". 525600 minutes is 365 days.
    QTest::newRow("no minutes") << QByteArray("length=0") << QByteArray("length");
    QTest::newRow("not a number") << QByteArray("length=abc") << QByteArray("length");
    QTest::newRow("a year") << QByteArray("length=525600") << QByteArray("length");
    QTest::newRow("an end in the past") << "endat=" + formValue(past) << QByteArray("length");
    QTest::newRow("not a time") << QByteArray("endat=soon") << QByteArray("length");
    QTest::newRow("freeze longer than the match")
        << QByteArray("length=60&freeze=61") << QByteArray("freeze");
    QTest::newRow("freeze without an end") << QByteArray("freeze=30") << QByteArray("freeze");
    QTest::newRow("negative freeze") << QByteArray("length=60&freeze=-5") << QByteArray("freeze");
}

void TestMatchClock::impossiblePlansAreRefused()
{
    QFETCH(QByteArray, form);
    QFETCH(QByteArray, code);
    // A refusal still answers 303, but to a location that carries the code.
    const PageReply reply = control("startmatch=1&" + form);
    QCOMPARE(reply.status, 303);
    QCOMPARE(reply.header("location"), "/left?refused=" + code);
    // Neither the in-memory flag nor a record shows a start.
    QVERIFY(!matchStarted);
    QCOMPARE(fixture.queryValue("select count(*) from match_records").toInt(), 0);
    // The explanation is rendered only on the administrator's panel.
    const PageValues v = fixture.htmlPageAs("/left?refused=" + code, "admin");
    QCOMPARE(v.value("HasControlMsg"), QString("yes"));
    QVERIFY(!v.value("ControlMsg").isEmpty());
    // Contestants are told nothing.
    QCOMPARE(fixture.htmlPageAs("/left?refused=" + code, "alice").value("HasControlMsg"),
             QString("no"));
}

void TestMatchClock::matchEndsByItself()
{
    // Ten minutes is 600,000 ms. One millisecond short of that, both pages still show the match
    // running.
    QCOMPARE(control("startmatch=1&length=10").status, 303);
    clock->advance(10 * 60000 - 1);
    QCOMPARE(fixture.htmlPageAs("/left", "alice").value("IsMatchStart"), QString("yes"));
    QCOMPARE(fixture.htmlPageAs("/problemset", "alice").value("IsMatchStart"), QString("yes"));

    // At exactly start + 600,000 it is over, so the planned end itself is outside the match.
    clock->advance(1);
    QCOMPARE(fixture.htmlPageAs("/problemset", "alice").value("IsMatchStart"), QString("no"));
    const PageValues v = fixture.htmlPageAs("/left", "alice");
    QCOMPARE(v.value("IsMatchStart"), QString("no"));
    // The last start stays, as after ending by hand.
    QVERIFY(!v.value("DurationSeconds").isEmpty());
    // The global flag follows the planned end even though no request ended the match.
    QVERIFY(!matchStarted);
    // Nobody ended it: its window ends at the planned end.
    QVERIFY(record().at(2).isNull());
}

void TestMatchClock::stateSurvivesRestart()
{
    const qint64 start = clock->now();
    // 120 minutes with a 15-minute freeze, rebuilt from the record after the restart.
    QCOMPARE(control("startmatch=1&length=120&freeze=15").status, 303);
    restart();
    PageValues v = fixture.htmlPageAs("/left", "alice");
    QCOMPARE(v.value("IsMatchStart"), QString("yes"));
    QCOMPARE(v.value("DurationSeconds"), QString::number(start));
    QCOMPARE(v.value("EndMs"), QString::number(start + 120 * 60000));
    QCOMPARE(v.value("HasFreeze"), QString("yes"));

    // Down during the end of the match: it has ended when the server is back.
    clock->advance(121 * 60000);
    restart();
    v = fixture.htmlPageAs("/left", "alice");
    QCOMPARE(v.value("IsMatchStart"), QString("no"));
    QCOMPARE(v.value("DurationSeconds"), QString::number(start));

    // An ended match stays ended, a lifted freeze lifted.
    QCOMPARE(control("unfreeze=1").status, 303);
    restart();
    v = fixture.htmlPageAs("/left", "alice");
    QCOMPARE(v.value("IsMatchStart"), QString("no"));
    QCOMPARE(v.value("HasFreeze"), QString("no"));
}

void TestMatchClock::anotherFrontEndSeesTheMatch()
{
    // Another front end on the same database starts a match: this one
    // shows it once it reads the record again (within half a second).
    MatchClock& match = MatchClock::instance();
    // Makes the singleton reread match_records every 500 ms.
    match.setRefreshInterval(500);
    struct Restore
    {
        // Runs on every exit, including the early return of a failed QVERIFY, so later tests do
        // not keep polling.
        ~Restore() { MatchClock::instance().setRefreshInterval(0); }
    } restore;
    QVERIFY(!match.isRunning());
    const qint64 start = clock->now();
    // A record with only a start, mode and an empty problem list, written straight into the
    // database as another front end would.
    QVERIFY(fixture.exec("insert into match_records (started, mode, problems) values (?, 1, '')",
                         {start}));
    // Polls for up to five seconds to allow for the 500 ms refresh.
    QTRY_VERIFY_WITH_TIMEOUT(match.isRunning(), 5000);
    QCOMPARE(fixture.htmlPageAs("/left", "alice").value("DurationSeconds"), QString::number(start));
    // And ends it.
    QVERIFY(fixture.exec("update match_records set ended = ?", {start + 1000}));
    QTRY_VERIFY_WITH_TIMEOUT(!match.isRunning(), 5000);
}

void TestMatchClock::everyStartIsKept()
{
    const qint64 first = clock->now();
    // First match at T with a 60-minute plan.
    QCOMPARE(control("startmatch=1&length=60").status, 303);
    clock->advance(5 * 60000);
    // Starting again ends the running match and makes a new one.
    QCOMPARE(control("startmatch=1").status, 303);
    clock->advance(60000);
    // The second ends at T+6 min, so it lasts 60000 ms.
    QCOMPARE(control("endmatch=1").status, 303);
    QCOMPARE(fixture.queryValue("select count(*) from match_records").toInt(), 2);
    QCOMPARE(fixture.queryValue("select ended from match_records where started = ?", {first})
                 .toLongLong(),
             first + 5 * 60000);
    QCOMPARE(
        fixture.queryValue("select ended - started from match_records where started > ?", {first})
            .toLongLong(),
        qint64(60000));
    // Ending an ended match changes nothing.
    clock->advance(60000);
    // At T+7 min nothing is running, so the newest end stays at T+6 min.
    QCOMPARE(control("endmatch=1").status, 303);
    QCOMPARE(fixture.queryValue("select max(ended) from match_records").toLongLong(),
             first + 6 * 60000);
}

void TestMatchClock::frozenScoreboard()
{
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(clock->now());
    // A 20-minute freeze in a 60-minute match begins at minute 40, between alice's solve at 39 and
    // bob's at 41.
    QCOMPARE(control("startmatch=1&length=60&freeze=20").status, 303);
    // alice solves 1001 before the freeze (minute 39), bob after it (41).
    SubmissionRow row;
    row.problem = 1001;
    row.result = 4;
    row.score = 100;
    row.user = "alice";
    row.submitTime = PageFixture::localTime(start.addSecs(39 * 60));
    QVERIFY(fixture.addSubmission(row) > 0);
    row.user = "bob";
    row.submitTime = PageFixture::localTime(start.addSecs(41 * 60));
    QVERIFY(fixture.addSubmission(row) > 0);

    auto standings = [&](const QByteArray& user) {
        return fixture.htmlPageAs("/standing", user).value("sortUsers");
    };
    // Before the freeze time everybody sees everything.
    QVERIFY(standings("alice").contains("bob"));

    // Minute 45: inside the freeze.
    clock->advance(45 * 60000);
    PageValues v = fixture.htmlPageAs("/standing", "alice");
    QCOMPARE(v.value("IsFrozen"), QString("yes"));
    // bob's solve after the freeze is a pending try for everybody but the
    // administrator.
    const QString bobPending = "bob</a></td><td>?1</td><td>-</td><td>0</td>";
    const QString bobSolved = "bob</a></td><td>+</td><td>-</td><td>1</td>";
    QVERIFY(v.value("sortUsers").contains("alice</a></td><td>+</td>"));
    QVERIFY2(v.value("sortUsers").contains(bobPending), qPrintable(v.value("sortUsers")));
    // An empty user name reads the page without logging in, and sees the frozen board too.
    QVERIFY(standings(QByteArray()).contains(bobPending));
    QVERIFY(standings("admin").contains(bobSolved));
    QCOMPARE(fixture.htmlPageAs("/left", "bob").value("IsFrozen"), QString("yes"));

    // The status list keeps the verdicts after the freeze to their owners.
    v = fixture.htmlPageAs("/status", "alice");
    // Newest submission first. Only bob's verdict, given after the freeze began, is hidden from
    // alice, and it carries no score.
    QCOMPARE(v.values("status.user"), QStringList({"bob", "alice"}));
    QCOMPARE(v.values("status.result"), QStringList({"已封榜", "正确"}));
    QCOMPARE(v.values("status.score"), QStringList({"", "+1"}));
    // bob sees his own verdict.
    QCOMPARE(fixture.htmlPageAs("/status", "bob").values("status.result"),
             QStringList({"正确", "正确"}));

    // The match ends; the scoreboard stays frozen until the administrator
    // lifts the freeze.
    clock->advance(20 * 60000);
    QVERIFY(standings("alice").contains(bobPending));
    QCOMPARE(control("unfreeze=1").status, 303);
    QVERIFY(standings("alice").contains(bobSolved));
    QCOMPARE(fixture.htmlPageAs("/standing", "alice").value("IsFrozen"), QString("no"));
    // The lift is recorded as 1 in freeze_lifted.
    QCOMPARE(record().at(4).toInt(), 1);
}

void TestMatchClock::freezeAsLongAsTheMatch()
{
    // Redirecting to plain /left means the plan was accepted: a freeze as long as the match
    // freezes the board from its first moment.
    QCOMPARE(control("startmatch=1&length=30&freeze=30").header("location"), QByteArray("/left"));
    const PageValues v = fixture.htmlPageAs("/left", "alice");
    QCOMPARE(v.value("IsMatchStart"), QString("yes"));
    QCOMPARE(v.value("IsFrozen"), QString("yes"));
    QCOMPARE(fixture.htmlPageAs("/standing", "alice").value("IsFrozen"), QString("yes"));
}

void TestMatchClock::announcements()
{
    // Two notices a minute apart, so the second one's time is the clock's now after advancing.
    QCOMPARE(control("announce=1&notice=" + formValue("第 1 题的样例已更正")).status, 303);
    clock->advance(60000);
    QCOMPARE(control("announce=1&notice=" + formValue("<b>x</b> & {UserName}")).status, 303);

    const PageValues v = fixture.htmlPageAs("/left", "alice");
    QCOMPARE(v.value("HasNotices"), QString("yes"));
    const int newest = fixture.queryValue("select max(id) from announcements").toInt();
    // The panel carries the id of the newest notice.
    QCOMPARE(v.value("NoticeId"), QString::number(newest));
    // Newest first, escaped, never read as a tag.
    QCOMPARE(v.values("notice.text"),
             QStringList(
                 {"&lt;b&gt;x&lt;&#x2F;b&gt; &amp; &#123;UserName&#125;", "第 1 题的样例已更正"}));
    const QDateTime posted = QDateTime::fromMSecsSinceEpoch(clock->now());
    QCOMPARE(v.values("notice.time").first(), panelTime(posted.toMSecsSinceEpoch()));
    // The database keeps the post time in UTC ISO form, while the panel shows it in local time.
    QCOMPARE(fixture.queryValue("select posted from announcements where id=?", {newest}).toString(),
             posted.toUTC().toString(Qt::ISODate));

    // Too long or empty: refused, nothing stored.
    const QByteArray tooLong(501, 'x');
    QCOMPARE(control("announce=1&notice=" + tooLong).header("location"),
             QByteArray("/left?refused=notice"));
    // "++" form-decodes to two blanks, which counts as an empty notice.
    QCOMPARE(control("announce=1&notice=++").header("location"),
             QByteArray("/left?refused=notice"));
    // Only the two accepted notices were stored.
    QCOMPARE(fixture.queryValue("select count(*) from announcements").toInt(), 2);
}

void TestMatchClock::announcementsOnlyByPostFromTheAdministrator_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<bool>("crossSite");
    QTest::newRow("contestant") << QByteArray("alice") << QByteArray("POST") << false;
    QTest::newRow("a link") << QByteArray("admin") << QByteArray("GET") << false;
    QTest::newRow("another site") << QByteArray("admin") << QByteArray("POST") << true;
}

void TestMatchClock::announcementsOnlyByPostFromTheAdministrator()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, method);
    QFETCH(bool, crossSite);
    PageClient client(fixture.port());
    QVERIFY(client.login(user, "pw"));
    // The form also asks to lift the freeze, but only the announcements count is checked.
    const QByteArray form = "announce=1&notice=hello&unfreeze=1";
    QList<QPair<QByteArray, QByteArray>> headers;
    if (crossSite)
        headers = {{"Sec-Fetch-Site", "cross-site"}, {"Origin", "http://evil.example"}};
    const PageReply reply = method == "GET" ? client.get("/left?" + form, headers)
                                            : client.post("/left", form, headers);
    // A cross-site request gets 403. A GET, or a POST by a contestant, just gets the page with
    // 200. Only an administrator's same-site POST would get 303.
    QCOMPARE(reply.status, crossSite ? 403 : (method == "GET" || user != "admin" ? 200 : 303));
    // In every row no notice was stored.
    QCOMPARE(fixture.queryValue("select count(*) from announcements").toInt(), 0);
}

void TestMatchClock::panelTimesCarryTheYearOfAnotherYear()
{
    // Written straight into the table in the same UTC ISO form the server stores.
    QVERIFY(fixture.exec("insert into announcements (posted, message) values (?, ?)",
                         {QStringLiteral("2020-03-04T05:06:00Z"), QStringLiteral("old")}));
    // The expected text is the local time with the year, because that year is not the manual
    // clock's year.
    const QString old = QDateTime::fromString("2020-03-04T05:06:00Z", Qt::ISODate)
                            .toLocalTime()
                            .toString("yyyy-MM-dd hh:mm");
    QCOMPARE(fixture.htmlPageAs("/left", "alice").values("notice.time"), QStringList({old}));
    // A match planned across the new year shows the year of its end.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(clock->now());
    // 09:30 on the first day of the next year, so the end falls in another year than the start.
    const QDateTime nextYear(QDate(now.date().year() + 1, 1, 1), QTime(9, 30));
    // Starts the match directly on the singleton instead of through the panel form.
    QVERIFY(MatchClock::instance().start(clock->now(), nextYear.toMSecsSinceEpoch(), 0));
    const PageValues v = fixture.htmlPageAs("/left", "alice");
    QCOMPARE(v.value("EndTime"), nextYear.toString("yyyy-MM-dd hh:mm"));
    // The start is in this year, so it is shown without the year.
    QCOMPARE(v.value("StartTime"), now.toString("MM-dd hh:mm"));
}

void TestMatchClock::endedMatchSaysSo()
{
    // With no match yet, the match is not reported as over.
    QCOMPARE(fixture.htmlPageAs("/left", "alice").value("IsMatchOver"), QString("no"));
    QCOMPARE(control("startmatch=1").status, 303);
    // Still not over while it is running.
    QCOMPARE(fixture.htmlPageAs("/left", "alice").value("IsMatchOver"), QString("no"));
    QCOMPARE(control("endmatch=1").status, 303);
    const PageValues v = fixture.htmlPageAs("/left", "alice");
    QCOMPARE(v.value("IsMatchStart"), QString("no"));
    QCOMPARE(v.value("IsMatchOver"), QString("yes"));
    // The clock has not moved, so the kept start time is now.
    QCOMPARE(v.value("StartTime"), panelTime(clock->now()));
    // The submit page reports the end as well.
    QCOMPARE(fixture.htmlPageAs("/submit", "alice").value("IsMatchOver"), QString("yes"));
}

QTEST_GUILESS_MAIN(TestMatchClock)
#include "tst_matchclock.moc"
