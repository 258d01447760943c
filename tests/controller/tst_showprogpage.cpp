/*
 * Checks the submission view at /showprog and the rejudge form behind it. initTestCase adds four
 * users who share the password pw, plus problem 1001; each test then inserts its own submissions
 * by alice through submit or submitJudgedTests. showprog logs in when a user is given and returns
 * the page's values, and hidden sections show up as their tags left unfilled, such as
 * {ProgContent}. resultsPerTest switches the global strictContestRules around a single request.
 */
#include <QtTest>

#include "judgevalues.h"
#include "pageclient.h"
#include "pagefixture.h"

// The program view: the administrator reads any submission; nobody else
// reads any.
class TestShowprogPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void othersSeeNothing_data();
    void othersSeeNothing();
    void adminReadsEscapedProgram();
    void resultAndLanguageNames_data();
    void resultAndLanguageNames();
    void programTextIsNotFilledIn();
    void entitiesInAProgramStayText();
    void missingSubmission_data();
    void missingSubmission();
    void adminSendsASubmissionBack();
    void onlyTheAdministratorsPostSendsBack_data();
    void onlyTheAdministratorsPostSendsBack();
    void resultsPerTest_data();
    void resultsPerTest();
    void resultsPerTestInEnglish();

private:
    PageValues showprog(const QByteArray& query, const QByteArray& user);
    int submit(int result, int lang, const QString& code = QStringLiteral("int main(){}"));
    // A judged submission of alice's with three tests as the judge stores
    // them: an accepted sample, an accepted test and a wrong answer.
    int submitJudgedTests();
    // Shared by all functions and never reset, so each test reads only the submission ids it
    // created.
    PageFixture fixture;
};

void TestShowprogPage::initTestCase()
{
    QVERIFY2(fixture.start(), qPrintable(fixture.error()));
    // Admin differs from admin only in letter case, which lets a row show that the administrator
    // check is case-sensitive.
    for (const char* user : {"admin", "Admin", "alice", "bob"})
        QVERIFY(fixture.addUser(user, "pw"));
    ProblemRow p;
    p.id = 1001;
    p.title = "两数之和";
    QVERIFY(fixture.addProblem(p));
}

// Returns an empty PageValues if the login fails, the status is not 200, or the reply is not UTF-8
// HTML. A later comparison then fails on the missing value.
PageValues TestShowprogPage::showprog(const QByteArray& query, const QByteArray& user)
{
    PageClient client(fixture.port());
    if (!user.isEmpty() && !client.login(user, "pw"))
        return PageValues();
    const PageReply reply = client.get("/showprog" + query);
    if (reply.status != 200 || reply.header("content-type") != "text/html; charset=UTF-8")
        return PageValues();
    return reply.values();
}

// Each submission is alice's, for problem 1001, with score 55. result and lang are raw codes that
// the page turns into names. The id comes from addSubmission, and callers require it to be
// positive.
int TestShowprogPage::submit(int result, int lang, const QString& code)
{
    SubmissionRow row;
    row.user = "alice";
    row.problem = 1001;
    row.result = result;
    row.score = 55;
    row.lang = lang;
    row.code = code;
    return fixture.addSubmission(row);
}

void TestShowprogPage::othersSeeNothing_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::newRow("anonymous") << QByteArray();
    // The submitter reads their own program (tst_judgingfeedback).
    QTest::newRow("another contestant") << QByteArray("bob");
    QTest::newRow("other letter case") << QByteArray("Admin");
}

// An unauthorized reader still gets the showprog page, with CanView no and IsError unset. Every
// data tag stays as its literal {Name} placeholder, so nothing of the program reaches the page.
void TestShowprogPage::othersSeeNothing()
{
    QFETCH(QByteArray, user);
    const int id = submit(4, 0);
    QVERIFY(id > 0);
    const PageValues v = showprog("?id=" + QByteArray::number(id), user);
    QCOMPARE(v.value("Page"), QString("showprog"));
    QCOMPARE(v.value("IsAdmin"), QString("no"));
    QCOMPARE(v.value("IsError"), QString("unset"));
    QCOMPARE(v.value("CanView"), QString("no"));
    for (const char* name : {"ErrorMsg", "ProgContent", "Result", "Score", "ProgLang", "ProgName"})
        QCOMPARE(v.value(name), QString("{%1}").arg(name));
    // UserName is left unfilled too, even for bob, who is logged in.
    QCOMPARE(v.value("UserName"), QString("{UserName}"));
}

void TestShowprogPage::adminReadsEscapedProgram()
{
    const QString code = QStringLiteral("if (a<b && c>d) s = \"x\" + 'y'; // `q`\nreturn;");
    const int id = submit(4, 1, code);
    QVERIFY(id > 0);
    const PageValues v = showprog("?id=" + QByteArray::number(id), "admin");
    QCOMPARE(v.value("IsAdmin"), QString("yes"));
    QCOMPARE(v.value("IsError"), QString("no"));
    QCOMPARE(v.value("ErrorMsg"), QString("{ErrorMsg}"));
    // The program is HTML-escaped, including =, / and the backquote as hex references, while the
    // newline is kept as is.
    QCOMPARE(v.value("ProgContent"),
             QString("if (a&lt;b &amp;&amp; c&gt;d) s &#x3D; &quot;x&quot; + &#39;y&#39;; "
                     "&#x2F;&#x2F; &#x60;q&#x60;\nreturn;"));
    QCOMPARE(v.value("Result"), QString("正确"));
    QCOMPARE(v.value("Score"), QString("55"));
    QCOMPARE(v.value("ProgLang"), QString("GNU C++"));
    QCOMPARE(v.value("UserName"), QString("alice"));
    QCOMPARE(v.value("ProgName"), QString("两数之和"));
}

// Result codes 9, 13 and 16 have no name and show as empty. Language codes 0 to 2 are GNU C, GNU
// C++ and Java, and 5 or -1 shows the page's fallback name Unknow.
void TestShowprogPage::resultAndLanguageNames_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("lang");
    QTest::addColumn<QString>("resultName");
    QTest::addColumn<QString>("language");
    QTest::newRow("compile error, C") << 11 << 0 << "编译错误"
                                      << "GNU C";
    QTest::newRow("code 9, Java") << 9 << 2 << ""
                                  << "Java";
    QTest::newRow("code 13") << 13 << 0 << ""
                             << "GNU C";
    QTest::newRow("code 16") << 16 << 0 << ""
                             << "GNU C";
    QTest::newRow("language 5 of 3") << 4 << 5 << "正确"
                                     << "Unknow";
    QTest::newRow("negative language") << 4 << -1 << "正确"
                                       << "Unknow";
}

void TestShowprogPage::resultAndLanguageNames()
{
    QFETCH(int, result);
    QFETCH(int, lang);
    QFETCH(QString, resultName);
    QFETCH(QString, language);
    const int id = submit(result, lang);
    QVERIFY(id > 0);
    const PageValues v = showprog("?id=" + QByteArray::number(id), "admin");
    QCOMPARE(v.value("Result"), resultName);
    QCOMPARE(v.value("ProgLang"), language);
}

void TestShowprogPage::programTextIsNotFilledIn()
{
    const int id = submit(4, 0, QStringLiteral("puts(\"{UserName} {Result} {ProgName}\");"));
    QVERIFY(id > 0);
    const PageValues v = showprog("?id=" + QByteArray::number(id), "admin");
    // Braces in the program stay literal because the program is not expanded as a template, while
    // the page's own UserName is still filled with alice.
    QCOMPARE(v.value("ProgContent"), QString("puts(&quot;{UserName} {Result} {ProgName}&quot;);"));
    QCOMPARE(v.value("UserName"), QString("alice"));
}

void TestShowprogPage::entitiesInAProgramStayText()
{
    // The administrator must read the bytes that were submitted: text that
    // looks like a character reference is shown as that text.
    const int id = submit(4, 0, QStringLiteral("s = \"&lt;&amp;&#60;\"; // &copy; &"));
    QVERIFY(id > 0);
    const PageValues v = showprog("?id=" + QByteArray::number(id), "admin");
    // Every & becomes &amp;, so &lt; shows as &amp;lt; and never turns into <.
    QCOMPARE(
        v.value("ProgContent"),
        QString("s &#x3D; &quot;&amp;lt;&amp;amp;&amp;#60;&quot;; &#x2F;&#x2F; &amp;copy; &amp;"));
}

// An unknown id, a non-numeric id and a missing id all give the administrator the same error.
void TestShowprogPage::missingSubmission_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::newRow("unknown number") << QByteArray("?id=99999");
    QTest::newRow("not a number") << QByteArray("?id=abc");
    QTest::newRow("no number") << QByteArray();
}

void TestShowprogPage::missingSubmission()
{
    QFETCH(QByteArray, query);
    const PageValues v = showprog(query, "admin");
    QCOMPARE(v.value("IsAdmin"), QString("yes"));
    QCOMPARE(v.value("IsError"), QString("yes"));
    QCOMPARE(v.value("ErrorMsg"), QString("无此提交"));
    // With an error, the program section stays unfilled.
    QCOMPARE(v.value("ProgContent"), QString("{ProgContent}"));
}

// The problem counters are set first so the test can see the rejudge take this accepted submission
// back out: submitted goes from 3 to 2 and accepted from 2 to 1.
void TestShowprogPage::adminSendsASubmissionBack()
{
    const int id = submit(4, 0);
    QVERIFY(fixture.exec("update problem set submitted = 3, accepted = 2 where id = 1001"));
    // Only the administrator's page carries the form, filled as form:<id>; alice's page has none.
    QCOMPARE(showprog("?id=" + QByteArray::number(id), "admin").value("RejudgeForm"),
             "form:" + QString::number(id));
    QCOMPARE(showprog("?id=" + QByteArray::number(id), "alice").value("RejudgeForm"), QString());

    PageClient admin(fixture.port());
    QVERIFY(admin.login("admin", "pw"));
    const QByteArray body = "id=" + QByteArray::number(id);
    PageReply reply = admin.post("/rejudge", body);
    QCOMPARE(reply.status, 303);
    QCOMPARE(reply.header("location"), "/showprog?id=" + QByteArray::number(id) + "&rejudged=1");
    // Result 0 is the waiting state, shown afterwards as 等待测评, and one rejudges row records the
    // request.
    QCOMPARE(fixture.queryValue("select result from solution where id = ?", {id}).toInt(), 0);
    QCOMPARE(fixture.queryValue("select count(*) from rejudges where solution = ?", {id}).toInt(),
             1);
    QCOMPARE(fixture.queryValue("select submitted from problem where id = 1001").toInt(), 2);
    QCOMPARE(fixture.queryValue("select accepted from problem where id = 1001").toInt(), 1);
    const PageValues after = admin.get(reply.header("location")).values();
    QCOMPARE(after.value("HasRejudgeNote"), QString("yes"));
    QCOMPARE(after.value("RejudgeNote"), QString("已重新加入评测队列，排在所有新提交之后。"));
    QCOMPARE(after.value("Result"), QString("等待测评"));

    // Waiting already: nothing to send back, and the page says so.
    reply = admin.post("/rejudge", body);
    QCOMPARE(reply.header("location"), "/showprog?id=" + QByteArray::number(id) + "&rejudged=0");
    QCOMPARE(admin.get(reply.header("location")).values().value("RejudgeNote"),
             QString("没有重新评测：这个提交正在等待评测或正在评测。"));
    // The refused second rejudge leaves the counters as they were.
    QCOMPARE(fixture.queryValue("select submitted from problem where id = 1001").toInt(), 2);
}

// The administrator's GET is refused with 405 and Allow: POST, and a POST by anyone else gets 403.
// In every row, result 6 and the empty rejudges table show that nothing changed.
void TestShowprogPage::onlyTheAdministratorsPostSendsBack_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("status");
    QTest::newRow("administrator by GET") << QByteArray("admin") << QByteArray("GET") << 405;
    QTest::newRow("contestant") << QByteArray("alice") << QByteArray("POST") << 403;
    QTest::newRow("visitor") << QByteArray() << QByteArray("POST") << 403;
}

void TestShowprogPage::onlyTheAdministratorsPostSendsBack()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, method);
    QFETCH(int, status);
    const int id = submit(6, 0);
    PageClient client(fixture.port());
    if (!user.isEmpty())
        QVERIFY(client.login(user, "pw"));
    const QByteArray query = "id=" + QByteArray::number(id);
    const PageReply reply =
        method == "GET" ? client.get("/rejudge?" + query) : client.post("/rejudge", query);
    QCOMPARE(reply.status, status);
    if (status == 405)
        QCOMPARE(reply.header("allow"), QByteArray("POST"));
    QCOMPARE(fixture.queryValue("select result from solution where id = ?", {id}).toInt(), 6);
    QCOMPARE(fixture.queryValue("select count(*) from rejudges where solution = ?", {id}).toInt(),
             0);
}

// Each row follows the insert's column order: solution, position, name, sample flag, result, time,
// memory in bytes and message. The names and messages hold <, > and {Score} to check escaping.
// Returns 0 if any insert fails.
int TestShowprogPage::submitJudgedTests()
{
    const int id = submit(6, 0);
    const QVariantList rows[] = {
        {id, 0, "samples/1", 1, 4, 3, 1536, "ok"},
        {id, 1, "tests/big<1>", 0, 4, 250, 64 * 1024 * 1024, "ok {Score}"},
        {id, 2, "tests/2", 0, 6, 17, 2048, "line 3: expected <7>, got 8"},
    };
    for (const QVariantList& row : rows) {
        if (!fixture.exec("insert into judge_test_results (solution, position, name, sample,"
                          " result, time, memory, message) values (?, ?, ?, ?, ?, ?, ?, ?)",
                          row))
            return 0;
    }
    return id;
}

void TestShowprogPage::resultsPerTest_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<bool>("strict");
    QTest::addColumn<QString>("tests");
    QTest::addColumn<bool>("samplesOnly");
    QTest::addColumn<bool>("messages");
    // Tests is one string of entries, each ending in ;, with fields split by |: number, escaped
    // name, sample label, result name, time, memory in KiB and message. Memory is shown in KiB, so
    // 1536 bytes shows as 2 and 64 MiB as 65536.
    const QString sample = "1|samples&#x2F;1|样例|正确|3|2|";
    const QString every = sample
                          + "ok;2|tests&#x2F;big&lt;1&gt;||正确|250|65536|ok &#123;Score&#125;;"
                            "3|tests&#x2F;2||答案错误|17|2|line 3: expected &lt;7&gt;, got 8;";
    QTest::newRow("administrator, strict rules")
        << QByteArray("admin") << true << every << false << true;
    QTest::newRow("administrator, training")
        << QByteArray("admin") << false << every << false << true;
    // Under strict rules a contestant sees only the sample entry and no messages; in training they
    // see every test, still without messages.
    QTest::newRow("contestant, strict rules")
        << QByteArray("alice") << true << sample + ";" << true << false;
    QTest::newRow("contestant, training")
        << QByteArray("alice") << false
        << QString("1|samples&#x2F;1|样例|正确|3|2|;2|tests&#x2F;big&lt;1&gt;||正确|250|65536|;"
                   "3|tests&#x2F;2||答案错误|17|2|;")
        << false << false;
}

void TestShowprogPage::resultsPerTest()
{
    QFETCH(QByteArray, user);
    QFETCH(bool, strict);
    QFETCH(QString, tests);
    QFETCH(bool, samplesOnly);
    QFETCH(bool, messages);
    const int id = submitJudgedTests();
    QVERIFY(id > 0);
    // strictContestRules is a global read while the request is served, so it is set for this one
    // call only. It is restored before any QCOMPARE can return early.
    const bool wasStrict = strictContestRules;
    strictContestRules = strict;
    const PageValues v = showprog("?id=" + QByteArray::number(id), user);
    strictContestRules = wasStrict;
    QCOMPARE(v.value("CanView"), QString("yes"));
    QCOMPARE(v.value("HasTests"), QString("yes"));
    QCOMPARE(v.value("Tests"), tests);
    QCOMPARE(v.value("TestsSamplesOnly"), samplesOnly ? QString("yes") : QString("no"));
    QCOMPARE(v.value("ShowTestMessages"), messages ? QString("yes") : QString("no"));
    QCOMPARE(v.value("TestsTitle"), QString("各测试点结果"));
    QCOMPARE(v.value("TestsTime"), QString("CPU 时间（毫秒）"));
    // Nothing of the tests is read as a tag of the page.
    QCOMPARE(v.value("Score"), QString("55"));
}

// Accept-Language en switches the headings to English, along with the sample label and result name
// inside Tests.
void TestShowprogPage::resultsPerTestInEnglish()
{
    const int id = submitJudgedTests();
    QVERIFY(id > 0);
    PageClient client(fixture.port());
    QVERIFY(client.login("alice", "pw"));
    const PageReply reply =
        client.get("/showprog?id=" + QByteArray::number(id), {{"Accept-Language", "en"}});
    QCOMPARE(reply.status, 200);
    const PageValues v = reply.values();
    QCOMPARE(v.value("TestsTitle"), QString("Results per test"));
    QCOMPARE(v.value("TestsTime"), QString("CPU time (ms)"));
    QVERIFY2(v.value("Tests").startsWith("1|samples&#x2F;1|sample|Accepted|3|2|;"),
             qPrintable(v.value("Tests")));
}

QTEST_GUILESS_MAIN(TestShowprogPage)
#include "tst_showprogpage.moc"
