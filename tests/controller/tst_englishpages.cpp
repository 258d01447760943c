/*
 * Checks that the shipped templates, asked for with an English Accept-Language while the server is
 * configured for Chinese, contain no CJK character except text that users wrote. initTestCase
 * starts one server for all slots and fills it with users, two problems, an announcement and
 * submissions under each result code from 0 to 15. init then resets the match state, matchMode and
 * strictContestRules, so each slot sets up only the clock and mode it needs. Most pages go through
 * english() or englishPost(), which hand the body to checkEnglish(); the last slot asks in Chinese
 * to show the language follows each request.
 */
#include <QtTest>

#include <QDateTime>
#include <QRegularExpression>

#include "judgevalues.h"
#include "matchclock.h"
#include "pageclient.h"
#include "pagefixture.h"

// The shipped pages, asked for in English in every state a contest goes
// through: no Chinese reaches an English visitor except what users wrote
// themselves (names, titles, statements, programs, announcements). The
// same pages in Chinese keep their Chinese texts.
class TestEnglishPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void visitorPages_data();
    void visitorPages();
    void contestantPages();
    void administratorPages();
    void frozenMatch();
    void olympiadMatch();
    void afterTheEnd();
    void strictRules();
    void refusals();
    void chinesePagesStayChinese();

private:
    // The page (or live answer) in English, checked; its body.
    QByteArray english(PageClient& client, const QByteArray& target, int status = 200);
    // Posts in English and checks the body for Chinese. It checks neither the status nor the lang
    // attribute, and returns the whole reply so callers can test either.
    PageReply englishPost(PageClient& client, const QByteArray& target, const QByteArray& body);
    void checkEnglish(const QByteArray& body, const QByteArray& what);
    // An empty name gives an anonymous client; any other name logs in with the password pw that
    // initTestCase gave every user.
    PageClient as(const QByteArray& user);
    // Stores a submission directly through the fixture, not through /submit, and returns the id
    // addSubmission gives.
    int submit(const QString& user, int result, int problem = 1002);

    // One server and database for all slots, so rows added in one slot stay for the later ones.
    PageFixture fixture;
    // checkEnglish removes each entry before looking for Chinese, so indexes matter: 0 to 4 are
    // problem 1002's texts, 5 a user's name, 6 the announcement and 7 the comment in each
    // submitted program.
    QStringList m_userContent;
    // Id of alice's extra result-11 submission, the one that gets a compiler message in
    // initTestCase.
    int m_compileError = 0;
};

namespace {

// The header an English-preferring browser sends; english() and englishPost() attach it to each
// request.
const QList<QPair<QByteArray, QByteArray>> englishBrowser = {{"Accept-Language", "en-US,en;q=0.9"}};

// Han ideographs, CJK punctuation, kana and full-width forms.
const QRegularExpression cjk(QStringLiteral("[\\x{2E80}-\\x{9FFF}\\x{F900}-\\x{FAFF}"
                                            "\\x{FE30}-\\x{FE4F}\\x{FF00}-\\x{FFEF}]"));

} // namespace

void TestEnglishPages::initTestCase()
{
    QVariantMap config;
    config.insert("templates/path", QStringLiteral(TEST_SOURCE_DIR "/../../etc/templates"));
    // The configured language is Chinese, so English on these pages can only come from each
    // request's Accept-Language.
    config.insert("templates/language", "zh");
    // The low limit lets refusals() reach the locked-login answer after a few wrong passwords.
    config.insert("login/maxFailuresPerNameAndAddress", 2);
    QVERIFY2(fixture.start(JudgeStore(), config), qPrintable(fixture.error()));
    QVERIFY2(fixture.addJudgeTables(), qPrintable(fixture.error()));
    // What users write may be Chinese; it stays as written on every page.
    m_userContent = QStringList{"两数之差", "给定两个整数，输出它们的差。", "两个整数", "一个整数",
                                "注意负数", "张三", "第一题的样例已更正", "求差",
                                // typed into the registration form
                                QString(QChar(0x3000)) + "x"};
    // Problem 1001 is all Latin text. Problem 1002 takes its title and text fields from user
    // content, so its page mixes a user's Chinese with the template's English.
    ProblemRow plain;
    plain.id = 1001;
    plain.title = "A+B";
    plain.desc = "<p>Add $a$ and $b$.</p>";
    ProblemRow chinese;
    chinese.id = 1002;
    chinese.title = m_userContent.at(0);
    chinese.desc = m_userContent.at(1);
    chinese.input = m_userContent.at(2);
    chinese.output = m_userContent.at(3);
    chinese.tips = m_userContent.at(4);
    chinese.sampleInput = "3 1";
    chinese.sampleOutput = "2";
    for (const char* user : {"admin", "alice", "carol", "dave", "erin", "frank"})
        QVERIFY(fixture.addUser(QString::fromLatin1(user), "pw"));
    // A user whose name is Chinese; her name appears on status, standing and side-panel pages and
    // must survive the check.
    QVERIFY(fixture.addUser(m_userContent.at(5), "pw"));
    QVERIFY(fixture.addProblem(plain) && fixture.addProblem(chinese));
    // Only 1001 and 1002 are in the match, which strictRules relies on when it posts for 1003.
    QVERIFY(fixture.setMatchOrder("1001,1002"));
    QVERIFY(fixture.exec("insert into announcements (posted, message) values (?, ?)",
                         {QStringLiteral("2025-12-31T23:00:00Z"), m_userContent.at(6)}));
    // Every result code, by a user with a Chinese name and by alice.
    for (int result = 0; result <= 15; ++result) {
        submit(m_userContent.at(5), result);
        submit(QStringLiteral("alice"), result, 1001);
    }
    // Stored after the loop, so it has the highest id among alice's rows.
    m_compileError = submit(QStringLiteral("alice"), 11, 1001);
    // The message is Latin text, so contestantPages can look for it on alice's program page.
    QVERIFY(fixture.exec("insert into judge_messages (solution, message) values (?, ?)",
                         {m_compileError, QStringLiteral("error: expected ';'")}));
}

void TestEnglishPages::init()
{
    // matchMode and strictContestRules are assigned here as shared variables, and the slots rely
    // on the server reading them. Resetting them keeps one slot's mode from leaking into the next.
    fixture.resetMatchState();
    matchMode = 1;
    strictContestRules = false;
}

int TestEnglishPages::submit(const QString& user, int result, int problem)
{
    SubmissionRow row;
    row.user = user;
    row.problem = problem;
    row.result = result;
    // Only result 4 gets a score, 100; every other code scores 0.
    row.score = result == 4 ? 100 : 0;
    // The comment's text is m_userContent entry 7, so program pages pass only because checkEnglish
    // strips it.
    row.code = QStringLiteral("int main() { return 0; } // 求差\n");
    row.time = 15;
    // 1 << 20 is 1048576.
    row.memory = 1 << 20;
    return fixture.addSubmission(row);
}

PageClient TestEnglishPages::as(const QByteArray& user)
{
    PageClient client(fixture.port());
    // No login for an anonymous visitor.
    if (user.isEmpty())
        return client;
    // The shipped side panel prints no test values: a login is the
    // redirect and a panel that names the user.
    const PageReply reply = client.post("/check", "username=" + formValue(user) + "&password=pw");
    // A failed login only warns, so the failure shows up later, in a page assertion made under the
    // wrong identity.
    if (reply.status != 303 || !client.get("/left").body.contains("logout"))
        qWarning("cannot log in as %s", user.constData());
    return client;
}

void TestEnglishPages::checkEnglish(const QByteArray& body, const QByteArray& what)
{
    QString text = QString::fromUtf8(body);
    for (const QString& content : qAsConst(m_userContent)) {
        // Both forms are removed, so text a template HTML-escapes is covered as well.
        text.remove(content);
        text.remove(content.toHtmlEscaped());
    }
    const QRegularExpressionMatch match = cjk.match(text);
    if (match.hasMatch()) {
        // The excerpt is 120 characters starting 60 before the match, clamped at 0. A match at
        // index 20 shows text from 0 to 119.
        const QString around = text.mid(qMax(0, match.capturedStart() - 60), 120);
        QFAIL(qPrintable(
            QStringLiteral("%1 shows Chinese: ...%2...").arg(QString::fromUtf8(what), around)));
    }
}

QByteArray TestEnglishPages::english(PageClient& client, const QByteArray& target, int status)
{
    const PageReply reply = client.get(target, englishBrowser);
    // A wrong status only warns and returns a short "status N" text instead of the body. Callers
    // that look for a word in the result then fail there.
    if (reply.status != status) {
        qWarning("%s: status %d", target.constData(), reply.status);
        return QByteArray("status ") + QByteArray::number(reply.status);
    }
    // Only HTML replies must carry lang="en"; the JSON from /live is checked for Chinese alone.
    if (reply.header("content-type").startsWith("text/html"))
        [&] { QVERIFY2(reply.body.contains("<html lang=\"en\">"), target.constData()); }();
    checkEnglish(reply.body, target);
    return reply.body;
}

PageReply TestEnglishPages::englishPost(PageClient& client, const QByteArray& target,
                                        const QByteArray& body)
{
    const PageReply reply = client.post(target, body, englishBrowser);
    checkEnglish(reply.body, "POST " + target);
    return reply;
}

void TestEnglishPages::visitorPages_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    // Each row is named by its own target. The /reg rows cover each refusal message with the
    // rejected name echoed back, plus the success message.
    for (const char* page : {"/",
                             "/right",
                             "/faq",
                             "/left",
                             "/reg",
                             "/reg?failed=name&name=a%20b",
                             "/reg?failed=name&name=a%E2%80%8Bb",
                             "/reg?failed=name&name=%E3%80%80x",
                             "/reg?failed=password&name=bob",
                             "/reg?failed=mismatch&name=bob",
                             "/reg?failed=exists&name=bob",
                             "/reg?registered=bob",
                             "/problemset",
                             "/adminproblem",
                             "/problem?id=1001",
                             "/problem?id=1002",
                             "/status",
                             "/status?page=2",
                             "/standing",
                             "/showprog?id=1",
                             "/submit"})
        QTest::newRow(page) << QByteArray(page) << 200;
    // Not-found pages are served in English too.
    QTest::newRow("missing problem") << QByteArray("/problem?id=9999") << 404;
    QTest::newRow("missing page") << QByteArray("/no-such-page") << 404;
}

void TestEnglishPages::visitorPages()
{
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    // No login: the pages a visitor sees before signing in.
    PageClient visitor = as("");
    english(visitor, target, status);
}

void TestEnglishPages::contestantPages()
{
    PageClient alice = as("alice");
    for (const char* page : {"/left", "/status", "/status?id=alice", "/standing", "/problemset",
                             "/problem?id=1002", "/submit", "/faq"})
        english(alice, page);
    // Her own program with the compiler's message; another's is closed.
    const QByteArray own = english(alice, "/showprog?id=" + QByteArray::number(m_compileError));
    QVERIFY(own.contains("error: expected"));
    // Submission 1 belongs to the Chinese-named user, so alice gets the refusal page for it.
    english(alice, "/showprog?id=1");
    // The JSON answer for four ids must not be empty and must hold no Chinese other than user
    // text.
    QVERIFY(!english(alice, "/live?ids=1,2,3,4").isEmpty());
    // An empty id list with since=0 still gets an answer, which is checked the same way.
    english(alice, "/live?ids=&since=0");
    // Too soon after her last submission.
    QVERIFY(englishPost(alice, "/submit", "probid=1001&lang=0&program=int")
                .body.contains("lang=\"en\""));
    // A submission taken: the confirmation with its verdict.
    PageClient carol = as("carol");
    const PageReply taken = englishPost(carol, "/submit", "probid=1002&lang=1&program=int+main");
    QVERIFY2(taken.body.contains("Waiting"), taken.body.constData());
    // A program too long is refused.
    const int saved = maxProgramSize;
    // The posted program "int main" is 8 characters, over the limit of 4.
    maxProgramSize = 4;
    // Dave has no earlier submission, so the refusal seen can only be the length one.
    PageClient dave = as("dave");
    QVERIFY(englishPost(dave, "/submit", "probid=1002&lang=1&program=int+main")
                .body.contains("too long"));
    // The limit is put back by hand; init does not reset it.
    maxProgramSize = saved;
    // The Chinese-named user logs in with her name as UTF-8.
    PageClient chinese = as(m_userContent.at(5).toUtf8());
    english(chinese, "/left");
    english(chinese, "/status");
}

void TestEnglishPages::administratorPages()
{
    PageClient admin = as("admin");
    QVERIFY(english(admin, "/left").contains("Administrator"));
    // Each refused= value makes the side panel show a different refusal notice.
    for (const char* refused : {"length", "freeze", "notice", "store"})
        english(admin, QByteArray("/left?refused=") + refused);
    // These cover a program page, a rejudge accepted (rejudged=1), a rejudge refused (rejudged=0),
    // and an id with no submission.
    for (const char* page :
         {"/status", "/standing", "/problemset", "/showprog?id=1", "/showprog?id=1&rejudged=1",
          "/showprog?id=1&rejudged=0", "/showprog?id=999999", "/problem?id=1002"})
        english(admin, page);
}

void TestEnglishPages::frozenMatch()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The match started 2 hours ago (7200000 ms) and ends in 1 hour. The third argument, 1 hour
    // ago, falls between them, and the status page is then expected to say Frozen.
    QVERIFY(MatchClock::instance().start(now - 7200000, now + 3600000, now - 3600000));
    matchMode = 2;
    // A submission made while frozen, by erin, who has no other rows.
    submit(QStringLiteral("erin"), 6);
    PageClient alice = as("alice");
    QVERIFY(english(alice, "/status").contains("Frozen"));
    english(alice, "/standing");
    english(alice, "/left");
    english(alice, "/live?ids=1,2,3");
    PageClient admin = as("admin");
    // Only the administrator's panel offers the unfreeze control.
    QVERIFY(english(admin, "/left").contains("unfreeze"));
    english(admin, "/standing");
}

void TestEnglishPages::olympiadMatch()
{
    matchMode = 3;
    // The match started a minute ago, with zeros passed for the other two arguments.
    QVERIFY(MatchClock::instance().start(QDateTime::currentMSecsSinceEpoch() - 60000, 0, 0));
    submit(QStringLiteral("alice"), 4, 1001);
    PageClient alice = as("alice");
    // In this mode the status list shows Received in place of verdicts.
    QVERIFY(english(alice, "/status").contains("Received"));
    english(alice, "/standing");
    english(alice, "/problemset");
    english(alice, "/showprog?id=" + QByteArray::number(m_compileError));
    english(alice, "/live?ids=&since=0");
    PageClient admin = as("admin");
    english(admin, "/status");
}

void TestEnglishPages::afterTheEnd()
{
    // The match is started, then ended at once, so each page below shows the ended state.
    QVERIFY(MatchClock::instance().start(QDateTime::currentMSecsSinceEpoch() - 60000, 0, 0));
    QVERIFY(MatchClock::instance().end());
    PageClient alice = as("alice");
    QVERIFY(english(alice, "/problem?id=1002").contains("The match has ended."));
    QVERIFY(english(alice, "/submit").contains("The match has ended."));
    QVERIFY(english(alice, "/left").contains("The match has ended"));
}

void TestEnglishPages::strictRules()
{
    // Strict rules restrict submitting to a running match and its problems.
    strictContestRules = true;
    PageClient frank = as("frank");
    english(frank, "/problemset");
    english(frank, "/problem?id=1002");
    // Before the clock starts, a submission is refused as the match not running.
    QVERIFY(
        englishPost(frank, "/submit", "probid=1002&lang=1&program=x").body.contains("not running"));
    QVERIFY(MatchClock::instance().start(QDateTime::currentMSecsSinceEpoch() - 60000, 0, 0));
    // Problem 1003 exists but is absent from the match order set in initTestCase.
    QVERIFY(fixture.exec("insert into problem (id, title) values (1003, 'Extra')"));
    QVERIFY(englishPost(frank, "/submit", "probid=1003&lang=1&program=x")
                .body.contains("not part of the match"));
    QVERIFY(MatchClock::instance().end());
    // The extra problem is removed so later slots see only 1001 and 1002.
    QVERIFY(fixture.exec("delete from problem where id=1003"));
    QVERIFY(
        englishPost(frank, "/submit", "probid=1002&lang=1&program=x").body.contains("has ended"));
}

void TestEnglishPages::refusals()
{
    PageClient visitor = as("");
    // A login posted with an Origin from another site is refused with 403.
    const PageReply crossSite =
        visitor.post("/check", "username=alice&password=pw",
                     {{"Accept-Language", "en"}, {"Origin", "http://elsewhere.example"}});
    QCOMPARE(crossSite.status, 403);
    checkEnglish(crossSite.body, "a request from another site");
    QVERIFY(crossSite.body.contains("another site"));
    PageClient admin = as("admin");
    // Rejudging only answers POST, so a GET gets 405.
    const PageReply getRejudge = admin.get("/rejudge?id=1", englishBrowser);
    QCOMPARE(getRejudge.status, 405);
    checkEnglish(getRejudge.body, "rejudge by GET");
    // Three wrong passwords for one name from one address, more than the configured 2.
    for (int i = 0; i < 3; ++i)
        visitor.post("/check", "username=nobody&password=wrong", englishBrowser);
    // The next attempt is locked out with 429.
    const PageReply locked =
        visitor.post("/check", "username=nobody&password=wrong", englishBrowser);
    QCOMPARE(locked.status, 429);
    checkEnglish(locked.body, "a locked login");
    QVERIFY(locked.body.contains("Too many failed logins"));
}

void TestEnglishPages::chinesePagesStayChinese()
{
    PageClient alice = as("alice");
    // Chinese comes first in this header, with English as a lower choice.
    const PageReply status = alice.get("/status", {{"Accept-Language", "zh-CN,zh;q=0.9,en;q=0.8"}});
    QVERIFY(status.body.contains("<html lang=\"zh-CN\">"));
    // Verdict and judge-state texts stay in the Chinese templates' words.
    QVERIFY(QString::fromUtf8(status.body).contains(QStringLiteral("答案错误")));
    QVERIFY(QString::fromUtf8(status.body).contains(QStringLiteral("评测机")));
    // The problem page a Chinese visitor had rendered is not what an
    // English visitor gets next, and the other way round.
    const PageReply first = alice.get("/problem?id=1002", {{"Accept-Language", "zh-CN"}});
    // The same page asked in English right after the Chinese one must not come back in the Chinese
    // form.
    const PageReply second = alice.get("/problem?id=1002", englishBrowser);
    QVERIFY(first.body.contains("<html lang=\"zh-CN\">"));
    QVERIFY(second.body.contains("<html lang=\"en\">"));
    // The standing header text appears only for the Chinese request and not for the English one.
    const PageReply standing = alice.get("/standing", {{"Accept-Language", "zh-CN"}});
    QVERIFY(QString::fromUtf8(standing.body).contains(QStringLiteral("姓名")));
    QVERIFY(!QString::fromUtf8(alice.get("/standing", englishBrowser).body)
                 .contains(QStringLiteral("姓名")));
}

// Runs the slots in their declared order with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestEnglishPages)
#include "tst_englishpages.moc"
