/*
 * Checks what the status list, the /live JSON answer, the submission confirmation and /showprog
 * tell each kind of visitor about submissions. It reads the template values PageValues collects
 * from a rendered page, or the parsed JSON. initTestCase starts the server once with the
 * result-page data, a user bob and the judge tables. init resets the match state to matchMode 1
 * and empties solution, judge_messages and judge_workers, so each slot sees only the rows it adds
 * itself. Verdict and queue texts are compared as the Chinese templates render them.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "judgevalues.h"
#include "pageclient.h"
#include "pagefixture.h"

// What a contestant learns about their submissions: the confirmation, their
// own rows in the status list, the rows still waiting with their queue
// position, the judge's state, the live updates the status list polls, and
// their own programs with the compiler's message.
class TestJudgingFeedback : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void confirmationNamesTheSubmission();
    void ownRowsAreMarked();
    void waitingRowsShowTheQueue();
    void judgeStateFromTheHeartbeat_data();
    void judgeStateFromTheHeartbeat();
    void liveAnswersConditionally();
    void liveShowsWhatTheVisitorMaySee_data();
    void liveShowsWhatTheVisitorMaySee();
    void ownProgramAndCompilerMessage_data();
    void ownProgramAndCompilerMessage();
    void noiMatchShowsOwnProgramWithoutVerdict();

private:
    // Stores a row for problem 1001 by the given user and returns the id addSubmission gives; no
    // program text is set.
    int add(const QString& user, int result, int score = 0);
    // Fetches /live without any language header. Any status but 200, or any other content type,
    // gives an empty object, so later lookups yield empty values and the comparisons fail.
    QJsonObject live(PageClient& client, const QByteArray& ids);
    PageFixture fixture;
};

void TestJudgingFeedback::initTestCase()
{
    QVERIFY2(fixture.start(), qPrintable(fixture.error()));
    // The slots rely on this data for users alice and admin and for problem 1001 titled A+B.
    QVERIFY(fixture.addResultPageData());
    QVERIFY(fixture.addUser("bob", "pw"));
    QVERIFY2(fixture.addJudgeTables(), qPrintable(fixture.error()));
}

void TestJudgingFeedback::init()
{
    // The tables are emptied here, but rejudges is not, so waitingRowsShowTheQueue clears its own
    // rows.
    fixture.resetMatchState();
    matchMode = 1;
    QVERIFY(fixture.exec("delete from solution"));
    QVERIFY(fixture.exec("delete from judge_messages"));
    QVERIFY(fixture.exec("delete from judge_workers"));
}

int TestJudgingFeedback::add(const QString& user, int result, int score)
{
    SubmissionRow row;
    row.user = user;
    row.problem = 1001;
    row.result = result;
    row.score = score;
    return fixture.addSubmission(row);
}

QJsonObject TestJudgingFeedback::live(PageClient& client, const QByteArray& ids)
{
    const PageReply reply = client.get("/live?ids=" + ids);
    if (reply.status != 200 || reply.header("content-type") != "application/json; charset=UTF-8")
        return QJsonObject();
    return QJsonDocument::fromJson(reply.body).object();
}

void TestJudgingFeedback::confirmationNamesTheSubmission()
{
    // Bob's row goes in first, so alice's new row is not the only one in the table.
    QVERIFY(add("bob", 4) > 0);
    PageClient alice(fixture.port());
    QVERIFY(alice.login("alice", "pw"));
    const PageReply reply = alice.post("/submit", "probid=1001&lang=1&program=int+main(){}");
    QCOMPARE(reply.status, 200);
    const PageValues v = reply.values();
    QCOMPARE(v.value("IsStored"), QString("yes"));
    // The confirmation must name the id really stored, taken here as the largest of alice's ids.
    const int stored = fixture.queryValue("select max(id) from solution where uid='alice'").toInt();
    QVERIFY(stored > 1);
    QCOMPARE(v.value("SubmissionId"), QString::number(stored));
    QCOMPARE(v.value("ProblemId"), QString("1001"));
    QCOMPARE(v.value("ProblemTitle"), QString("A+B"));
    // The confirmation shows lang=1 as GNU C++.
    QCOMPARE(v.value("LangName"), QString("GNU C++"));
}

void TestJudgingFeedback::ownRowsAreMarked()
{
    const int mine = add("alice", 4, 100);
    const int other = add("bob", 6);
    QVERIFY(mine > 0 && other > mine);
    // Newest first: bob's row, then alice's.
    QCOMPARE(fixture.htmlPageAs("/status", "alice").values("status.row"),
             QStringList({"", "mine"}));
    // Bob sees the same two rows with the mark on his own, the newer one.
    QCOMPARE(fixture.htmlPageAs("/status", "bob").values("status.row"), QStringList({"mine", ""}));
    // An anonymous visitor owns no row, so neither is marked.
    QCOMPARE(fixture.htmlPageAs("/status", QByteArray()).values("status.row"),
             QStringList({"", ""}));
}

void TestJudgingFeedback::waitingRowsShowTheQueue()
{
    // The judge takes the waiting ones in id order; running ones have no place.
    const QList<int> ids = {add("alice", 0), add("bob", 3), add("bob", 0), add("alice", 4, 100),
                            add("alice", 0)};
    // Each add must have stored its row.
    QVERIFY(!ids.contains(-1));
    const PageValues v = fixture.htmlPageAs("/status", "alice");
    // The newest id comes first in the list.
    QCOMPARE(v.values("status.id").first(), QString::number(ids.last()));
    // The result-3 row still counts as pending, yet it is given no queue place.
    QCOMPARE(v.values("status.state"),
             QStringList({"pending", "final", "pending", "pending", "pending"}));
    // Places count the result-0 rows from the oldest id: ids[0] is 1st, ids[2] 2nd and ids[4] 3rd.
    // Shown newest first, that reads 3, blank, 2, blank, 1.
    QCOMPARE(v.values("status.queue"),
             QStringList({"排队第 3 位", "", "排队第 2 位", "", "排队第 1 位"}));
    // Waiting counts the three rows with a place.
    QCOMPARE(v.value("Waiting"), QString("3"));
    // A waiting row has no score yet, a judged one has.
    QCOMPARE(v.values("status.score").at(1), QString("100"));

    // One sent back to be judged again waits behind every fresh one.
    QVERIFY(fixture.exec("insert into rejudges values (?, '')", {ids.at(0)}));
    // After the rejudge entry, ids[0] drops to 3rd, while ids[2] and ids[4] move up to 1st and
    // 2nd.
    QCOMPARE(fixture.htmlPageAs("/status", "alice").values("status.queue"),
             QStringList({"排队第 2 位", "", "排队第 1 位", "", "排队第 3 位"}));
    // Cleared here because init leaves rejudges alone.
    QVERIFY(fixture.exec("delete from rejudges"));
}

void TestJudgingFeedback::judgeStateFromTheHeartbeat_data()
{
    // A value of -1 means no worker row at all.
    QTest::addColumn<int>("secondsAgo"); // -1: no worker row
    QTest::addColumn<QString>("state");
    QTest::newRow("no judge") << -1 << "offline";
    QTest::newRow("fresh heartbeat") << 2 << "online";
    // A heartbeat 9 seconds old still counts as online; one 60 seconds old does not.
    QTest::newRow("three beats missed") << 9 << "online";
    QTest::newRow("stale heartbeat") << 60 << "offline";
}

void TestJudgingFeedback::judgeStateFromTheHeartbeat()
{
    QFETCH(int, secondsAgo);
    QFETCH(QString, state);
    if (secondsAgo >= 0) {
        // The heartbeat time is written as UTC ISO text with milliseconds, backdated by the row's
        // seconds.
        const QString seen =
            QDateTime::currentDateTimeUtc().addSecs(-secondsAgo).toString(Qt::ISODateWithMs);
        // Both time columns get the same value.
        QVERIFY(fixture.exec("insert into judge_workers values ('h/1/0','h',1,?,?,null)",
                             {seen, seen}));
    }
    const PageValues v = fixture.htmlPageAs("/status", "alice");
    QCOMPARE(v.value("JudgeState"), state);
    // The status page gives the state as a code, a Chinese text and a yes/no flag; all three must
    // agree.
    QCOMPARE(v.value("JudgeText"),
             state == "online" ? QString("评测机在线") : QString("评测机离线"));
    QCOMPARE(v.value("JudgeOnline"), state == "online" ? QString("yes") : QString("no"));
    PageClient client(fixture.port());
    // An anonymous poll with no ids still reports the judge's state.
    QCOMPARE(live(client, "").value("judge").toObject().value("state").toString(), state);
}

void TestJudgingFeedback::liveAnswersConditionally()
{
    const int id = add("alice", 0);
    PageClient client(fixture.port());
    const PageReply first = client.get("/live?ids=" + QByteArray::number(id));
    QCOMPARE(first.status, 200);
    // The tag is a quoted, non-empty string, which the poll sends back in If-None-Match.
    const QByteArray tag = first.header("etag");
    QVERIFY(tag.startsWith('"') && tag.endsWith('"') && tag.size() > 2);
    QVERIFY(first.header("cache-control").contains("max-age="));
    QVERIFY(first.header("cache-control").contains("private"));
    // A browser keeps its connections alive; a poll's is closed all the
    // same, so it gives its connection thread back at once.
    const PageReply kept = client.raw("GET /live HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // Even without a Connection header on an HTTP/1.1 request, the server answers with close.
    QCOMPARE(kept.status, 200);
    QCOMPARE(kept.header("connection"), QByteArray("close"));
    // Polling makes no session.
    QVERIFY(first.cookie("sessionid").isEmpty());
    // Only one row was asked for, so one row comes back, pending.
    const QJsonArray rows = QJsonDocument::fromJson(first.body).object().value("rows").toArray();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).toObject().value("state").toString(), QString("pending"));
    // That row is the only one waiting, so it takes place 1.
    QCOMPARE(rows.at(0).toObject().value("queue").toString(), QString("排队第 1 位"));

    // Nothing changed: 304 without a body.
    const PageReply same =
        client.get("/live?ids=" + QByteArray::number(id), {{"If-None-Match", tag}});
    // The tag still matches, so there is no body.
    QCOMPARE(same.status, 304);
    QVERIFY(same.body.isEmpty());
    // A 304 repeats the unchanged tag.
    QCOMPARE(same.header("etag"), tag);

    // The judge wrote its verdict: a new answer under a new tag.
    QVERIFY(fixture.exec("update solution set result=4, score=100, time=12 where id=?", {id}));
    const PageReply judged =
        client.get("/live?ids=" + QByteArray::number(id), {{"If-None-Match", tag}});
    QCOMPARE(judged.status, 200);
    // The verdict changed the answer, so the tag must differ.
    QVERIFY(judged.header("etag") != tag);
    const QJsonObject row =
        QJsonDocument::fromJson(judged.body).object().value("rows").toArray().at(0).toObject();
    // After the update the row is final, with a score, a time of 12 formatted as 12 ms, and no
    // queue text.
    QCOMPARE(row.value("state").toString(), QString("final"));
    QCOMPARE(row.value("result").toString(), QString("正确"));
    QCOMPARE(row.value("score").toString(), QString("100"));
    QCOMPARE(row.value("etime").toString(), QString("12 ms"));
    QCOMPARE(row.value("queue").toString(), QString());
}

void TestJudgingFeedback::liveShowsWhatTheVisitorMaySee_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QStringList>("results"); // of bob's then alice's submission
    // Rows come back newest first, so bob's row precedes alice's. The administrator sees both
    // verdicts.
    QTest::newRow("admin") << QByteArray("admin") << QStringList({"答案错误", "正确"});
    // A contestant gets only her own row, with the received text in place of the verdict.
    QTest::newRow("contestant") << QByteArray("alice") << QStringList({"已收到"});
    // An anonymous visitor gets no rows.
    QTest::newRow("anonymous") << QByteArray() << QStringList();
}

void TestJudgingFeedback::liveShowsWhatTheVisitorMaySee()
{
    QFETCH(QByteArray, user);
    QFETCH(QStringList, results);
    // A running NOI-mode match: contestants learn that their programs were
    // received, nothing of any verdict.
    matchMode = 3;
    // The match is running from here on, which is what hides verdicts in this mode.
    QVERIFY(fixture.startMatch());
    const int mine = add("alice", 4, 100);
    const int other = add("bob", 6);
    PageClient client(fixture.port());
    if (!user.isEmpty())
        QVERIFY(client.login(user, "pw"));
    // The ids are asked for as mine then other, but the order of the answer comes from the server.
    const QJsonArray rows = live(client, QByteArray::number(mine) + "," + QByteArray::number(other))
                                .value("rows")
                                .toArray();
    QStringList seen;
    for (const QJsonValue& row : rows) {
        seen << row.toObject().value("result").toString();
        // Only the administrator's rows carry a score field.
        if (user != "admin")
            QVERIFY(!row.toObject().contains("score"));
    }
    QCOMPARE(seen, results);
}

void TestJudgingFeedback::ownProgramAndCompilerMessage_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<bool>("canView");
    QTest::newRow("the submitter") << QByteArray("alice") << true;
    QTest::newRow("the administrator") << QByteArray("admin") << true;
    QTest::newRow("another contestant") << QByteArray("bob") << false;
    QTest::newRow("anonymous") << QByteArray() << false;
}

void TestJudgingFeedback::ownProgramAndCompilerMessage()
{
    QFETCH(QByteArray, user);
    QFETCH(bool, canView);
    SubmissionRow row;
    row.user = "alice";
    row.problem = 1001;
    // Result 11 is the one the page names as a compile error.
    row.result = 11;
    // The < in the program checks that the source is escaped on the page.
    row.code = "int main() { return x<1; }";
    const int id = fixture.addSubmission(row);
    QVERIFY(id > 0);
    // The message holds a quote, angle brackets and a braced template name, each of which must
    // reach the page as text.
    QVERIFY(fixture.exec("insert into judge_messages values (?, ?)",
                         {id, "Main.c:1: error: 'x' undeclared <here> {ProgContent}"}));

    // An empty user makes htmlPageAs fetch the page anonymously.
    const PageValues v = fixture.htmlPageAs("/showprog?id=" + QByteArray::number(id), user);
    QCOMPARE(v.value("Page"), QString("showprog"));
    QCOMPARE(v.value("CanView"), QString(canView ? "yes" : "no"));
    if (!canView) {
        // Nothing of the submission, not even whether it exists.
        for (const char* name : {"ProgContent", "Message", "Result", "UserName", "ErrorMsg"})
            QCOMPARE(v.value(name), QString("{%1}").arg(name));
        return;
    }
    QCOMPARE(v.value("SubmissionId"), QString::number(id));
    QCOMPARE(v.value("Result"), QString("编译错误"));
    QCOMPARE(v.value("ShowVerdict"), QString("yes"));
    QCOMPARE(v.value("HasMessage"), QString("yes"));
    // Braces become &#123; and &#125;, so the message's {ProgContent} is shown as text rather than
    // filled in as the program placeholder.
    QCOMPARE(v.value("Message"), QString("Main.c:1: error: &#39;x&#39; undeclared &lt;here&gt; "
                                         "&#123;ProgContent&#125;"));
    QCOMPARE(v.value("ProgContent"), QString("int main() { return x&lt;1; }"));
    QCOMPARE(v.value("UserName"), QString("alice"));
}

void TestJudgingFeedback::noiMatchShowsOwnProgramWithoutVerdict()
{
    matchMode = 3;
    // A running match in this mode hides verdicts and compiler messages from contestants.
    QVERIFY(fixture.startMatch());
    SubmissionRow row;
    row.user = "alice";
    row.problem = 1001;
    row.result = 11;
    // No code is set on this row; the page is expected to show int main(){} for it.
    const int id = fixture.addSubmission(row);
    QVERIFY(fixture.exec("insert into judge_messages values (?, 'error: nope')", {id}));
    const QByteArray target = "/showprog?id=" + QByteArray::number(id);

    // Alice may open her program but learns only that it was received, with no score and no
    // message.
    PageValues v = fixture.htmlPageAs(target, "alice");
    QCOMPARE(v.value("CanView"), QString("yes"));
    QCOMPARE(v.value("ShowVerdict"), QString("no"));
    QCOMPARE(v.value("Result"), QString("已收到"));
    QCOMPARE(v.value("Score"), QString());
    QCOMPARE(v.value("HasMessage"), QString("no"));
    QCOMPARE(v.value("Message"), QString());
    QCOMPARE(v.value("ProgContent"), QString("int main(){}"));

    // The administrator still sees the verdict and the compiler's message.
    v = fixture.htmlPageAs(target, "admin");
    QCOMPARE(v.value("Result"), QString("编译错误"));
    QCOMPARE(v.value("Message"), QString("error: nope"));

    // Once the match has ended the contestant reads it all.
    QVERIFY(fixture.endMatch());
    // After endMatch the verdict is shown to her.
    v = fixture.htmlPageAs(target, "alice");
    QCOMPARE(v.value("ShowVerdict"), QString("yes"));
    QCOMPARE(v.value("Result"), QString("编译错误"));
}

QTEST_GUILESS_MAIN(TestJudgingFeedback)
#include "tst_judgingfeedback.moc"
