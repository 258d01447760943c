/*
 * Drives the /submit page of a running server started by PageFixture, logging in with PageClient
 * and checking both the template values in each reply and the rows left in the solution table.
 * initTestCase starts the server once and seeds four accounts and problem 1001. init clears the
 * solution table, resets the match state and sets matchMode back to 1 before each test, so no
 * earlier submission can trip the interval. The tests cover the anonymous form, a stored
 * submission, the per-user interval and its boundary, unknown problems, admin and mode flags, a
 * locked database, concurrent posts, the size limit and the olympiad verdict.
 */
#include <QDeadlineTimer>
#include <QtTest>

#include <memory>
#include <vector>

#include "rawclient.h"

#include "judgevalues.h"
#include "pageclient.h"
#include "pagefixture.h"

// Submissions and the minimum interval between two of one user.
class TestSubmitPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void anonymousGetsTheFormOnly();
    void submissionIsStored();
    void tooSoonIsRefused();
    void intervalBoundary_data();
    void intervalBoundary();
    void unknownProblemStoresNothing_data();
    void unknownProblemStoresNothing();
    void adminAndModeFlags_data();
    void adminAndModeFlags();
    void refusedInsertIsNotConfirmed();
    void simultaneousPostsStoreOne();
    void oversizedProgramIsRefused_data();
    void oversizedProgramIsRefused();
    void olympiadConfirmationWithholdsTheVerdict();

private:
    int submissionCount(const QString& user);
    PageFixture fixture;
};

void TestSubmitPage::initTestCase()
{
    QVERIFY2(fixture.start(), qPrintable(fixture.error()));
    // The expected "Sec" values below are written as "20", so the interval the server uses must be
    // this value.
    QCOMPARE(intervalSeconds, 20);
    // Both "admin" and "Admin" exist so that adminAndModeFlags can show the admin check compares
    // the name with its letter case.
    for (const char* user : {"alice", "bob", "admin", "Admin"})
        QVERIFY(fixture.addUser(user, "pw"));
    // Problem 1001 is the only problem row; every valid post names it, and any other id counts as
    // unknown.
    ProblemRow p;
    p.id = 1001;
    p.title = "A+B";
    QVERIFY(fixture.addProblem(p));
}

void TestSubmitPage::init()
{
    // Some tests start the match or change matchMode (the anonymous form, adminAndModeFlags, the
    // olympiad case), so both are put back before each test.
    fixture.resetMatchState();
    matchMode = 1;
    // Emptying solution keeps the minimum interval from refusing the first post of the next test.
    QVERIFY(fixture.exec("delete from solution"));
}

int TestSubmitPage::submissionCount(const QString& user)
{
    // uid holds the user name as text, so rows are counted by name.
    return fixture.queryValue("select count(*) from solution where uid=?", {user}).toInt();
}

void TestSubmitPage::anonymousGetsTheFormOnly()
{
    PageClient client(fixture.port());
    // The match is started only so that IsMatchStart reads "yes" on a page fetched by a client
    // that has not logged in.
    QVERIFY(fixture.startMatch());
    // A post without a logged-in session stores nothing; the page is still served as the form,
    // with IsLogin "no".
    const PageReply reply = client.post("/submit", "program=x&probid=1001&lang=0");
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.header("content-type"), QByteArray("text/html; charset=UTF-8"));
    const PageValues v = reply.values();
    QCOMPARE(v.value("Page"), QString("submit"));
    QCOMPARE(v.value("IsLogin"), QString("no"));
    QCOMPARE(v.value("IsMatchStart"), QString("yes"));
    QCOMPARE(v.value("IsBrush"), QString("unset"));
    QCOMPARE(v.value("IsProb"), QString("unset"));
    // The placeholder comes back as written when no refusal fills in a number of seconds.
    QCOMPARE(v.value("Sec"), QString("{Sec}"));
    QCOMPARE(fixture.queryValue("select count(*) from solution").toInt(), 0);
    // Even an anonymous visit is given a session cookie.
    QVERIFY(!client.cookieValue("sessionid").isEmpty());
}

void TestSubmitPage::submissionIsStored()
{
    PageClient client(fixture.port());
    QVERIFY(client.login("alice", "pw"));
    const PageValues form = client.get("/submit").values();
    QCOMPARE(form.value("IsLogin"), QString("yes"));
    QCOMPARE(form.value("IsBrush"), QString("unset"));
    QCOMPARE(form.value("IsMatchStart"), QString("no"));

    // The trailing "a&b=c" checks that formValue encodes & and =, so the stored code matches the
    // program byte for byte.
    const QByteArray program = "#include <stdio.h>\nint main(){return 0;} // a&b=c";
    const PageValues v =
        client.post("/submit", "program=" + formValue(program) + "&probid=1001&lang=99").values();
    QCOMPARE(v.value("IsBrush"), QString("no"));
    QCOMPARE(v.value("IsProb"), QString("yes"));
    QCOMPARE(v.value("IsStored"), QString("yes"));
    QCOMPARE(v.value("NotNOI"), QString("yes"));
    QCOMPARE(v.value("IsAdmin"), QString("no"));
    QCOMPARE(v.value("Sec"), QString("{Sec}"));
    // The verdict as the status list shows it, which the page then follows.
    QCOMPARE(v.value("Verdict"), QString("等待测评"));
    QCOMPARE(v.value("VerdictColor"), QString("#909090"));
    QCOMPARE(v.value("VerdictState"), QString("pending"));

    QCOMPARE(submissionCount("alice"), 1);
    QCOMPARE(fixture.queryValue("select code from solution").toByteArray(), program);
    QCOMPARE(fixture.queryValue("select pid from solution").toInt(), 1001);
    QCOMPARE(fixture.queryValue("select lang from solution").toInt(), 99);
    // The new row starts with result 0, which the page shows as the pending verdict above.
    QCOMPARE(fixture.queryValue("select result from solution").toInt(), 0);
    // The client connects over loopback, so the stored ip is that peer address.
    QCOMPARE(fixture.queryValue("select ip from solution").toString(), QString("127.0.0.1"));
}

void TestSubmitPage::tooSoonIsRefused()
{
    PageClient client(fixture.port());
    QVERIFY(client.login("alice", "pw"));
    // The first post is accepted; the second, sent straight after it, falls within 20 seconds of
    // it.
    QCOMPARE(client.post("/submit", "program=one&probid=1001&lang=0").values().value("IsBrush"),
             QString("no"));
    const PageValues again = client.post("/submit", "program=two&probid=1001&lang=0").values();
    QCOMPARE(again.value("IsBrush"), QString("yes"));
    QCOMPARE(again.value("Sec"), QString("20"));
    // IsProb stays unset because a refused post never reaches the problem check.
    QCOMPARE(again.value("IsProb"), QString("unset"));
    QCOMPARE(submissionCount("alice"), 1);

    // Opening the form within the interval shows the refusal too.
    const PageValues form = client.get("/submit").values();
    QCOMPARE(form.value("IsBrush"), QString("yes"));
    QCOMPARE(form.value("Sec"), QString("20"));

    // The interval is per user, whatever the session.
    PageClient bob(fixture.port());
    QVERIFY(bob.login("bob", "pw"));
    QCOMPARE(bob.post("/submit", "program=b&probid=1001&lang=0").values().value("IsBrush"),
             QString("no"));
    PageClient aliceElsewhere(fixture.port());
    QVERIFY(aliceElsewhere.login("alice", "pw"));
    QCOMPARE(aliceElsewhere.get("/submit").values().value("IsBrush"), QString("yes"));
}

void TestSubmitPage::intervalBoundary_data()
{
    QTest::addColumn<int>("secondsAgo");
    QTest::addColumn<bool>("refused");
    // A gap of 10 seconds and a gap of exactly 20 seconds are both refused, so a gap equal to the
    // interval still counts as too soon; 21 seconds passes.
    QTest::newRow("10 s ago") << 10 << true;
    QTest::newRow("exactly 20 s ago") << 20 << true;
    QTest::newRow("21 s ago") << 21 << false;
    QTest::newRow("an hour ago") << 3600 << false;
}

void TestSubmitPage::intervalBoundary()
{
    QFETCH(int, secondsAgo);
    QFETCH(bool, refused);
    PageClient client(fixture.port());
    QVERIFY(client.login("bob", "pw"));

    // Stored times have one-second resolution: the outcome is only defined
    // when the server's check falls into the second the earlier submission
    // was dated from, so a try that crossed a second boundary is repeated.
    for (int attempt = 0; attempt < 10; ++attempt) {
        QVERIFY(fixture.exec("delete from solution"));
        const QDateTime before = QDateTime::currentDateTime();
        SubmissionRow earlier;
        earlier.user = "bob";
        earlier.problem = 1001;
        // The earlier row is dated secondsAgo before the local time taken just before the post, in
        // the form the submitime column stores.
        earlier.submitTime = PageFixture::localTime(before.addSecs(-secondsAgo));
        QVERIFY(fixture.addSubmission(earlier) > 0);
        const PageValues v = client.post("/submit", "program=next&probid=1001&lang=0").values();
        const QDateTime after = QDateTime::currentDateTime();
        // If the clock moved into another second during the request, the server may have seen a
        // gap one second longer, for example 21 instead of 20, so this try is not checked and is
        // repeated.
        if (before.toSecsSinceEpoch() != after.toSecsSinceEpoch())
            continue;
        QCOMPARE(v.value("IsBrush"), QString(refused ? "yes" : "no"));
        // A refused post leaves only the seeded row; an accepted one adds bob's second row.
        QCOMPARE(submissionCount("bob"), refused ? 1 : 2);
        if (refused)
            QCOMPARE(v.value("Sec"), QString("20"));
        return;
    }
    QFAIL("every try crossed a second boundary");
}

void TestSubmitPage::unknownProblemStoresNothing_data()
{
    QTest::addColumn<QByteArray>("probid");
    // The rows cover a zero id, a non-numeric id, an id with no problem row, and an empty value
    // after "probid=".
    QTest::newRow("zero") << QByteArray("0");
    QTest::newRow("not a number") << QByteArray("abc");
    QTest::newRow("unknown") << QByteArray("4242");
    QTest::newRow("missing") << QByteArray();
}

void TestSubmitPage::unknownProblemStoresNothing()
{
    QFETCH(QByteArray, probid);
    PageClient client(fixture.port());
    QVERIFY(client.login("alice", "pw"));
    const PageValues v = client.post("/submit", "program=x&lang=0&probid=" + probid).values();
    // IsBrush "no" shows the interval check passed, so the refusal comes from the problem check
    // alone.
    QCOMPARE(v.value("IsBrush"), QString("no"));
    QCOMPARE(v.value("IsProb"), QString("no"));
    QCOMPARE(v.value("IsStored"), QString("no"));
    QCOMPARE(fixture.queryValue("select count(*) from solution").toInt(), 0);
}

void TestSubmitPage::adminAndModeFlags_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("isAdmin");
    QTest::addColumn<QString>("notNoi");
    // Across the rows, isAdmin is "yes" only for the exact name "admin", and notNoi is "no" only
    // in mode 3, whoever submits.
    QTest::newRow("admin, mode 1") << QByteArray("admin") << 1 << "yes"
                                   << "yes";
    QTest::newRow("admin, NOI") << QByteArray("admin") << 3 << "yes"
                                << "no";
    QTest::newRow("letter case differs") << QByteArray("Admin") << 1 << "no"
                                         << "yes";
    QTest::newRow("contestant, NOI") << QByteArray("alice") << 3 << "no"
                                     << "no";
    QTest::newRow("contestant, mode 2") << QByteArray("alice") << 2 << "no"
                                        << "yes";
}

void TestSubmitPage::adminAndModeFlags()
{
    QFETCH(QByteArray, user);
    QFETCH(int, mode);
    QFETCH(QString, isAdmin);
    QFETCH(QString, notNoi);
    // matchMode is set before the post so the server reads it; init puts it back to 1 for the next
    // test.
    matchMode = mode;
    PageClient client(fixture.port());
    QVERIFY(client.login(user, "pw"));
    const PageValues v = client.post("/submit", "program=x&probid=1001&lang=1").values();
    QCOMPARE(v.value("IsAdmin"), isAdmin);
    QCOMPARE(v.value("NotNOI"), notNoi);
    QCOMPARE(v.value("IsProb"), QString("yes"));
    // In every mode and for every user, the post is stored once.
    QCOMPARE(submissionCount(QString::fromUtf8(user)), 1);
}

void TestSubmitPage::refusedInsertIsNotConfirmed()
{
    PageClient client(fixture.port());
    QVERIFY(client.login("alice", "pw"));
    // The judging program holds the write lock for longer than the driver's
    // busy wait: reads still work, the insert is refused.
    QVERIFY(fixture.exec("begin immediate"));
    const PageValues v = client.post("/submit", "program=x&probid=1001&lang=0").values();
    // Rolling back right after the reply releases the lock before the row count is read.
    QVERIFY(fixture.exec("rollback"));
    QCOMPARE(v.value("IsBrush"), QString("no"));
    QCOMPARE(v.value("IsProb"), QString("yes"));
    // IsProb is "yes" while IsStored is "no": the problem could still be read, but the failed
    // insert is not reported as stored.
    QCOMPARE(v.value("IsStored"), QString("no"));
    QCOMPARE(submissionCount("alice"), 0);
}

void TestSubmitPage::simultaneousPostsStoreOne()
{
    PageClient alice(fixture.port());
    QVERIFY(alice.login("alice", "pw"));
    // The body is urlencoded by hand, with + standing for a space.
    const QByteArray body = "program=int+main(){}&probid=1001&lang=0";
    // The request is written raw so that every connection carries alice's same session cookie and
    // its last byte can be held back.
    const QByteArray request = "POST /submit HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                               "Content-Type: application/x-www-form-urlencoded\r\n"
                               "Cookie: sessionid="
                               + alice.cookieValue("sessionid") + "\r\nContent-Length: "
                               + QByteArray::number(body.size()) + "\r\n\r\n" + body;

    // Every post waits for its last byte, then all are let go at once, so
    // the server handles them on as many threads at the same time.
    const int posts = 16;
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < posts; ++i) {
        clients.emplace_back(new RawClient());
        QVERIFY(clients.back()->connectTo(fixture.port()));
        // Everything but the last byte is sent, so the server cannot finish reading any of the
        // requests yet.
        QVERIFY(clients.back()->send(request.left(request.size() - 1)));
    }
    for (const auto& client : clients)
        QVERIFY(client->send(request.right(1)));
    int confirmed = 0;
    for (const auto& client : clients) {
        // Each reply is read until the server closes the connection, as Connection: close asks,
        // waiting at most 60 s.
        const QByteArray reply = client->readUntilClosed(60000);
        if (PageValues(QString::fromUtf8(reply)).value("IsStored") == QLatin1String("yes"))
            ++confirmed;
    }
    // Sixteen posts from one user within the interval must give exactly one row and one
    // confirmation; the other fifteen are refused.
    QCOMPARE(submissionCount("alice"), 1);
    QCOMPARE(confirmed, 1);
}

void TestSubmitPage::oversizedProgramIsRefused_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("stored");
    // The default limit is 256 KiB.
    QTest::newRow("256 KiB") << 256 * 1024 << true;
    // One byte past 262144 is refused by the page itself, with the message checked below.
    QTest::newRow("one byte more") << 256 * 1024 + 1 << false;
    // 9 MB lies well past the size the server reads at all, which the branch below handles.
    QTest::newRow("9 MB") << 9 * 1000 * 1000 << false;
}

void TestSubmitPage::oversizedProgramIsRefused()
{
    QFETCH(int, size);
    QFETCH(bool, stored);
    PageClient client(fixture.port());
    QVERIFY(client.login("alice", "pw"));

    // The problem page's form: multipart, as a browser posts it.
    const QByteArray boundary = "----judgeform";
    QByteArray body;
    const QList<QPair<QByteArray, QByteArray>> fields = {
        {"probid", "1001"}, {"lang", "0"}, {"program", QByteArray(size, 'x')}};
    for (const auto& field : fields) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + field.first
                + "\"\r\n\r\n" + field.second + "\r\n";
    }
    // The closing delimiter is the boundary followed by "--".
    body += "--" + boundary + "--\r\n";
    const PageReply reply = client.raw(
        "POST /submit HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nCookie: sessionid="
            + client.cookieValue("sessionid") + "\r\nContent-Type: multipart/form-data; boundary="
            + boundary + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n",
        body);
    // 1000000 lies between the 256 KiB rows and the 9 MB row, so it selects which of the two
    // outcomes to check.
    if (size > 1000000) {
        // Beyond what the server reads at all (maxMultiPartSize): it answers
        // 413 at once and closes, often before the client has sent it all.
        QVERIFY(reply.status != 200);
    } else {
        const PageValues v = reply.values();
        QCOMPARE(v.value("IsBrush"), QString("no"));
        QCOMPARE(v.value("IsRefused"), QString(stored ? "no" : "yes"));
        QCOMPARE(v.value("IsStored"), QString(stored ? "yes" : "no"));
        if (!stored)
            QCOMPARE(v.value("RefuseMsg"),
                     QStringLiteral("程序太长：源代码不能超过 256 KB（262144 字节）。"));
    }
    // Only the 256 KiB row stores a row; the refused sizes store none in either branch.
    QCOMPARE(submissionCount("alice"), stored ? 1 : 0);
}

void TestSubmitPage::olympiadConfirmationWithholdsTheVerdict()
{
    // Mode 3 is the mode in which NotNOI reads "no" in adminAndModeFlags; the admin then starts
    // the match through the /left form.
    matchMode = 3;
    PageClient admin(fixture.port());
    QVERIFY(admin.login("admin", "pw"));
    admin.postForm("/left", "startmatch=1");
    PageClient bob(fixture.port());
    QVERIFY(bob.login("bob", "pw"));
    const PageValues v = bob.post("/submit", "program=x&probid=1001&lang=0").values();
    QCOMPARE(v.value("IsStored"), QString("yes"));
    // Here the contestant's confirmation shows a received text marked as final, in place of the
    // pending verdict.
    QCOMPARE(v.value("Verdict"), QString("已收到"));
    QCOMPARE(v.value("VerdictState"), QString("final"));
    // The administrator sees it waiting like any other.
    QCOMPARE(admin.post("/submit", "program=y&probid=1001&lang=0").values().value("Verdict"),
             QString("等待测评"));
}

QTEST_GUILESS_MAIN(TestSubmitPage)
#include "tst_submitpage.moc"
