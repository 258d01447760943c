/*
 * Drives the /status page through PageFixture, a server started once per run with result-page data
 * and the extra user admin2, and checks the template values it fills: page count and order, the
 * echoed page number, the query filters, each row's cells, result names and colours, memory,
 * language links, scores per matchMode, and how a running mode-3 match withholds the list. Every
 * test starts from an empty solution table with its id counter reset, so the rows a test adds get
 * ids 1, 2, 3 in insertion order. status() fetches the page as an optional logged-in user, and
 * add() stores one submission with result 4 and score 100 unless told otherwise.
 */
#include <QtTest>

#include "judgevalues.h"
#include "pageclient.h"
#include "pagefixture.h"

// The status list: paging, filters, row fields and what each visitor sees.
class TestStatusPage : public QObject
{
    Q_OBJECT

private slots:
    // A failed start reports fixture.error() and stops the whole run, since every test needs the
    // server; admin2 is a second contestant who owns no submissions, used wherever "someone else"
    // looks at the list.
    void initTestCase();
    void init();

    void pageCount_data();
    void pageCount();
    void pagesShowNewestFirst();
    void pageParameterIsEscaped();
    void pageParameterIsNeverATag_data();
    void pageParameterIsNeverATag();
    void filters_data();
    void filters();
    void rowFields();
    void resultCodes_data();
    void resultCodes();
    void memory_data();
    void memory();
    void languageCell_data();
    void languageCell();
    void scoresInModeTwo_data();
    void scoresInModeTwo();
    void noiModeHidesTimes();
    void noiMatchWithholdsTheList_data();
    void noiMatchWithholdsTheList();

private:
    PageValues status(const QByteArray& query, const QByteArray& user = QByteArray());
    int add(const QString& user, int problem, int result = 4, int score = 100);
    PageFixture fixture;
};

void TestStatusPage::initTestCase()
{
    QVERIFY2(fixture.start(), qPrintable(fixture.error()));
    QVERIFY(fixture.addResultPageData());
    QVERIFY(fixture.addUser("admin2", "pw"));
}

// Several tests change matchMode or start a match, so both go back to mode 1 and a reset state
// first; clearing the sqlite_sequence entry after the rows makes the next solution id 1 again,
// which the id lists in pagesShowNewestFirst and filters and the showprog?id=1 links in
// languageCell rely on.
void TestStatusPage::init()
{
    fixture.resetMatchState();
    matchMode = 1;
    QVERIFY(fixture.exec("delete from solution"));
    QVERIFY(fixture.exec("delete from sqlite_sequence where name='solution'"));
}

// The query is appended straight after "/status", so it is either empty or starts with "?"; an
// empty user is how the tests fetch the page as an anonymous visitor.
PageValues TestStatusPage::status(const QByteArray& query, const QByteArray& user)
{
    return fixture.htmlPageAs("/status" + query, user);
}

// Leaves every other SubmissionRow field at its default and returns the new id, which callers
// check is positive.
int TestStatusPage::add(const QString& user, int problem, int result, int score)
{
    SubmissionRow row;
    row.user = user;
    row.problem = problem;
    row.result = result;
    row.score = score;
    return fixture.addSubmission(row);
}

// Pages hold 40 rows and the count rounds up: 80 submissions give 2 pages, 81 give 3, and no
// submissions give totpage 0 while curpage still reads 1.
void TestStatusPage::pageCount_data()
{
    QTest::addColumn<int>("submissions");
    QTest::addColumn<QString>("pages");
    QTest::addColumn<int>("firstPageRows");
    QTest::newRow("none") << 0 << "0" << 0;
    QTest::newRow("one") << 1 << "1" << 1;
    QTest::newRow("40") << 40 << "1" << 40;
    QTest::newRow("80") << 80 << "2" << 40;
    QTest::newRow("81") << 81 << "3" << 40;
}

void TestStatusPage::pageCount()
{
    QFETCH(int, submissions);
    QFETCH(QString, pages);
    QFETCH(int, firstPageRows);
    // The inserts run inside one transaction that is committed before the page is read, so the
    // page sees all of them.
    QVERIFY(fixture.exec("begin"));
    for (int i = 0; i < submissions; ++i)
        QVERIFY(add("alice", 1001) > 0);
    QVERIFY(fixture.exec("commit"));
    const PageValues v = status(QByteArray());
    QCOMPARE(v.value("Page"), QString("status"));
    QCOMPARE(v.value("curpage"), QString("1"));
    QCOMPARE(v.value("totpage"), pages);
    QCOMPARE(v.count("status.item"), firstPageRows);
}

// With 81 rows, page 1 lists ids 81 down to 42 (40 rows), page 3 holds only id 1, and page 4 lies
// past the end: it still reports totpage 3 and lists nothing.
void TestStatusPage::pagesShowNewestFirst()
{
    QVERIFY(fixture.exec("begin"));
    for (int i = 0; i < 81; ++i)
        QVERIFY(add("alice", 1001) > 0);
    QVERIFY(fixture.exec("commit"));

    PageValues v = status("?page=1");
    QCOMPARE(v.value("curpage"), QString("1"));
    QCOMPARE(v.values("status.id").first(), QString("81"));
    QCOMPARE(v.values("status.id").last(), QString("42"));

    v = status("?page=3");
    QCOMPARE(v.value("curpage"), QString("3"));
    QCOMPARE(v.values("status.id"), QStringList({"1"}));

    v = status("?page=4");
    QCOMPARE(v.value("totpage"), QString("3"));
    QCOMPARE(v.count("status.item"), 0);

    // Page 0 and text read as page 0, whose offset is taken as 0.
    v = status("?page=0");
    QCOMPARE(v.value("curpage"), QString("0"));
    QCOMPARE(v.values("status.id").first(), QString("81"));
    // Text is echoed in curpage exactly as sent, yet the list is the newest 40 rows, as for page
    // 0.
    v = status("?page=x");
    QCOMPARE(v.value("curpage"), QString("x"));
    QCOMPARE(v.count("status.item"), 40);
}

// curpage carries the parameter HTML-escaped, quotes, angle brackets, apostrophes and the slash
// included, while the rest of the page ignores it: one page, one listed row.
void TestStatusPage::pageParameterIsEscaped()
{
    QVERIFY(add("alice", 1001) > 0);
    const PageValues v = status("?page=" + formValue("2\"><script>alert('x')</script>"));
    QCOMPARE(v.value("curpage"),
             QString("2&quot;&gt;&lt;script&gt;alert(&#39;x&#39;)&lt;&#x2F;script&gt;"));
    QCOMPARE(v.value("totpage"), QString("1"));
    QCOMPARE(v.count("status.item"), 1);
}

// Braces come back as the entities &#123; and &#125;, so no page value, whether it names a field,
// the page count, a loop or only half a tag, can be expanded by the template that fills the page.
void TestStatusPage::pageParameterIsNeverATag_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("shown");
    // Each of these names a value the page sets after the page number.
    QTest::newRow("another row's field")
        << QByteArray("{status0.user}") << QStringLiteral("&#123;status0.user&#125;");
    QTest::newRow("the page count")
        << QByteArray("{totpage}") << QStringLiteral("&#123;totpage&#125;");
    QTest::newRow("a loop")
        << QByteArray("{loop status}{status.id}{end status}")
        << QStringLiteral("&#123;loop status&#125;&#123;status.id&#125;&#123;end status&#125;");
    QTest::newRow("a half tag") << QByteArray("{status0.") << QStringLiteral("&#123;status0.");
}

// Each case runs anonymously and as admin, so neither visitor's page expands the echoed value.
void TestStatusPage::pageParameterIsNeverATag()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, shown);
    QVERIFY(add("alice", 1001) > 0);
    for (const QByteArray& user : {QByteArray(), QByteArray("admin")}) {
        const PageValues v = status("?page=" + formValue(page), user);
        QCOMPARE(v.value("curpage"), shown);
        QCOMPARE(v.value("totpage"), QString("1"));
        // The list itself is filled as always.
        QCOMPARE(v.values("status.user"), QStringList{"alice"});
    }
}

// The ids are those of the five rows filters() adds, newest first; res=4 keeps only the accepted
// rows, while res=5 lists all five even though row 4 has result 5.
void TestStatusPage::filters_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("all") << QByteArray() << QStringList({"5", "4", "3", "2", "1"});
    QTest::newRow("accepted of 1001") << QByteArray("?res=4&p=1001") << QStringList({"3", "1"});
    QTest::newRow("other result filter")
        << QByteArray("?res=5") << QStringList({"5", "4", "3", "2", "1"});
    QTest::newRow("user") << QByteArray("?id=alice") << QStringList({"4", "2", "1"});
    QTest::newRow("user and problem") << QByteArray("?id=alice&p=1002") << QStringList({"4"});
    QTest::newRow("accepted only") << QByteArray("?res=4") << QStringList({"5", "3", "1"});
}

void TestStatusPage::filters()
{
    QFETCH(QByteArray, query);
    QFETCH(QStringList, ids);
    // The trailing numbers are the ids these rows receive, since init() resets the counter.
    QVERIFY(add("alice", 1001, 4) > 0);    // 1
    QVERIFY(add("alice", 1001, 6, 0) > 0); // 2
    QVERIFY(add("bob", 1001, 4) > 0);      // 3
    QVERIFY(add("alice", 1002, 5, 0) > 0); // 4
    QVERIFY(add("bob", 1002, 4) > 0);      // 5
    // Logged in as someone else: the filter decides, not the visitor.
    const PageValues v = status(query, "admin");
    QCOMPARE(v.values("status.id"), ids);
    QCOMPARE(v.value("totpage"), QString("1"));
}

// The match is started through the admin's /left form, whose DurationSeconds value is read as the
// start in milliseconds since the epoch; the row is timed ten and a half minutes later so the
// minute count reads 10 whatever the milliseconds.
void TestStatusPage::rowFields()
{
    PageClient admin(fixture.port());
    QVERIFY(admin.login("admin", "pw"));
    const qint64 start =
        admin.postForm("/left", "startmatch=1").values().value("DurationSeconds").toLongLong();
    QVERIFY(start > 0);
    const QString submitted =
        PageFixture::localTime(QDateTime::fromMSecsSinceEpoch(start).addSecs(10 * 60 + 30));

    SubmissionRow row;
    row.user = "alice";
    row.problem = 1002;
    row.result = 6;
    row.score = 40;
    // Language 1 is shown as GNU C++, and 2048000 bytes of memory as 2000 KB.
    row.lang = 1;
    row.time = 123;
    row.memory = 2048000;
    row.submitTime = submitted;
    const int id = fixture.addSubmission(row);
    QVERIFY(id > 0);

    const PageValues v = status(QByteArray(), "alice");
    QCOMPARE(v.value("UserName"), QString("alice"));
    QCOMPARE(v.value("IsLogin"), QString("yes"));
    QCOMPARE(v.value("IsMatchStart"), QString("yes"));
    QCOMPARE(v.count("status.item"), 1);
    QCOMPARE(v.value("status.id"), QString::number(id));
    QCOMPARE(v.value("status.probName"), QString("两数之差"));
    // Her own submission: the language opens her program.
    QCOMPARE(
        v.value("status.lang"),
        QString("<a class=\"showprog fancybox.ajax\" href=\"showprog?id=%1\">GNU C++</a>").arg(id));
    QCOMPARE(v.value("status.user"), QString("alice"));
    QCOMPARE(v.value("status.result"), QString("答案错误"));
    QCOMPARE(v.value("status.color"), QString("red"));
    // The time cell counts whole minutes from the match start to the submission: 10 for a row sent
    // at 10:30.
    QCOMPARE(v.value("status.time"), QString("10"));
    QCOMPARE(v.value("status.m"), submitted);
    QCOMPARE(v.value("status.pid"), QString("1002"));
    QCOMPARE(v.value("status.score"), QString("40"));
    QCOMPARE(v.value("status.etime"), QString("123 ms"));
    QCOMPARE(v.value("status.mem"), QString("2000 KB"));

    // The anonymous visitor sees the same list, with "IsMatchStart" always set.
    admin.postForm("/left", "endmatch=1");
    const PageValues anonymous = status(QByteArray());
    QCOMPARE(anonymous.value("IsLogin"), QString("no"));
    QCOMPARE(anonymous.value("UserName"), QString());
    // Even after endmatch the time cell still counts from that start and reads 10.
    QCOMPARE(anonymous.value("IsMatchStart"), QString("yes"));
    QCOMPARE(anonymous.value("status.time"), QString("10"));
}

// Codes with no entry, 9, 12, 16 and -1, leave both the name and the colour empty while the row is
// still listed.
void TestStatusPage::resultCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("color");
    QTest::newRow("waiting") << 0 << "等待测评"
                             << "#909090";
    QTest::newRow("accepted") << 4 << "正确"
                              << "green";
    QTest::newRow("time limit") << 7 << "时间超限"
                                << "orange";
    QTest::newRow("no name 9") << 9 << ""
                               << "";
    QTest::newRow("no name 12") << 12 << ""
                                << "";
    QTest::newRow("does not meet") << 15 << "不符要求"
                                   << "cyan4";
    QTest::newRow("above the table") << 16 << ""
                                     << "";
    QTest::newRow("negative") << -1 << ""
                              << "";
}

void TestStatusPage::resultCodes()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    QFETCH(QString, color);
    QVERIFY(add("alice", 1001, code) > 0);
    const PageValues v = status(QByteArray());
    QCOMPARE(v.value("status.result"), name);
    QCOMPARE(v.value("status.color"), color);
}

// Bytes are divided by 1024 and rounded down: 1023 bytes read 0 KB, 1024 read 1 KB, 2048000 read
// 2000 KB.
void TestStatusPage::memory_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("2048000") << qint64(2048000) << "2000 KB";
    QTest::newRow("1023") << qint64(1023) << "0 KB";
    QTest::newRow("1024") << qint64(1024) << "1 KB";
    QTest::newRow("zero") << qint64(0) << "0 KB";
}

void TestStatusPage::memory()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, shown);
    SubmissionRow row;
    row.user = "alice";
    row.problem = 1001;
    row.memory = bytes;
    QVERIFY(fixture.addSubmission(row) > 0);
    QCOMPARE(status(QByteArray()).value("status.mem"), shown);
}

// Codes 0 to 2 have compiler names, while 3, 9 and -1 show "Unknow"; in these cases the name is
// wrapped in a showprog link only for the submitter and for admin, the admin's link appearing even
// for an unknown compiler.
void TestStatusPage::languageCell_data()
{
    QTest::addColumn<int>("lang");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QString>("cell");
    // A contestant opens their own programs (and only those).
    QTest::newRow("own submission")
        << 0 << QByteArray("alice")
        << "<a class=\"showprog fancybox.ajax\" href=\"showprog?id=1\">GNU C</a>";
    QTest::newRow("another's submission") << 0 << QByteArray("admin2") << "GNU C";
    QTest::newRow("anonymous") << 2 << QByteArray() << "Java";
    QTest::newRow("no such compiler") << 3 << QByteArray("admin2") << "Unknow";
    QTest::newRow("negative") << -1 << QByteArray() << "Unknow";
    QTest::newRow("admin")
        << 1 << QByteArray("admin")
        << "<a class=\"showprog fancybox.ajax\" href=\"showprog?id=1\">GNU C++</a>";
    QTest::newRow("admin, no such compiler")
        << 9 << QByteArray("admin")
        << "<a class=\"showprog fancybox.ajax\" href=\"showprog?id=1\">Unknow</a>";
}

void TestStatusPage::languageCell()
{
    QFETCH(int, lang);
    QFETCH(QByteArray, user);
    QFETCH(QString, cell);
    SubmissionRow row;
    row.user = "alice";
    row.problem = 1001;
    row.lang = lang;
    // Requiring id 1 ties the showprog?id=1 links in the expected cells to this row.
    QCOMPARE(fixture.addSubmission(row), 1);
    QCOMPARE(status(QByteArray(), user).value("status.lang"), cell);
}

// In matchMode 2 a score of 100 shows as +1 and anything else, a null score included, as -1; mode
// 1 prints the number as stored and leaves a null empty.
void TestStatusPage::scoresInModeTwo_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QVariant>("score");
    QTest::addColumn<QString>("shown");
    QTest::newRow("mode 2, full") << 2 << QVariant(100) << "+1";
    QTest::newRow("mode 2, 99") << 2 << QVariant(99) << "-1";
    QTest::newRow("mode 2, empty") << 2 << QVariant() << "-1";
    QTest::newRow("mode 1, full") << 1 << QVariant(100) << "100";
    QTest::newRow("mode 1, empty") << 1 << QVariant() << "";
}

void TestStatusPage::scoresInModeTwo()
{
    QFETCH(int, mode);
    QFETCH(QVariant, score);
    QFETCH(QString, shown);
    matchMode = mode;
    // The row is inserted directly so the score column receives the bound QVariant, which is NULL
    // in the empty cases.
    QVERIFY(fixture.exec("insert into solution (code,uid,pid,lang,result,score,time,memory)"
                         " values ('x','alice',1001,0,4,?,0,0)",
                         {score}));
    QCOMPARE(status(QByteArray()).value("status.score"), shown);
}

// In mode 3 without a started match the list and its score stay visible, but the time cell shows
// "-" and the submit time is empty.
void TestStatusPage::noiModeHidesTimes()
{
    matchMode = 3;
    QVERIFY(add("alice", 1001) > 0);
    const PageValues v = status(QByteArray(), "alice");
    QCOMPARE(v.value("status.time"), QString("-"));
    QCOMPARE(v.value("status.m"), QString());
    QCOMPARE(v.value("status.score"), QString("100"));
    QCOMPARE(v.value("totpage"), QString("1"));
}

// During a running mode-3 match only admin gets the plain list; anyone else gets one message row,
// and the submitter also one row per own submission.
void TestStatusPage::noiMatchWithholdsTheList_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<bool>("withheld");
    QTest::addColumn<int>("ownRows");
    QTest::newRow("anonymous") << QByteArray() << true << 0;
    // The submitter still sees that both programs were received.
    QTest::newRow("contestant") << QByteArray("alice") << true << 2;
    QTest::newRow("other contestant") << QByteArray("admin2") << true << 0;
    QTest::newRow("admin") << QByteArray("admin") << false << 0;
}

// All four visitors ask for page 1 of alice's rows, so the withheld and the plain answer come from
// the same query.
void TestStatusPage::noiMatchWithholdsTheList()
{
    QFETCH(QByteArray, user);
    QFETCH(bool, withheld);
    QFETCH(int, ownRows);
    matchMode = 3;
    QVERIFY(fixture.startMatch());
    QVERIFY(add("alice", 1001) > 0);
    QVERIFY(add("alice", 1002) > 0);
    const PageValues v = status("?page=1&id=alice", user);
    QCOMPARE(v.value("IsMatchStart"), QString("yes"));
    QCOMPARE(v.value("UserName"), QString::fromUtf8(user));
    if (withheld) {
        // A withheld list reports curpage and totpage 0, and its first item is the message row
        // whose score cell carries the notice.
        QCOMPARE(v.value("curpage"), QString("0"));
        QCOMPARE(v.value("totpage"), QString("0"));
        QCOMPARE(v.count("status.item"), 1 + ownRows);
        QCOMPARE(v.value("status.score"), QString("OI赛制 赛时不能查看成绩!"));
        // Own rows: number and problem, received, nothing of the verdict.
        const QStringList ids = v.values("status.id").mid(1);
        QCOMPARE(ids, ownRows ? QStringList({"2", "1"}) : QStringList());
        for (int k = 1; k <= ownRows; ++k) {
            QCOMPARE(v.values("status.result").at(k), QString("已收到"));
            QCOMPARE(v.values("status.score").at(k), QString());
            QCOMPARE(v.values("status.etime").at(k), QString());
            QCOMPARE(v.values("status.mem").at(k), QString());
            QCOMPARE(v.values("status.m").at(k), QString());
            QCOMPARE(v.values("status.row").at(k), QString("mine"));
        }
        // Single lookups read the first item, the message row, so its remaining cells are empty,
        // while its m, color and mem values come back as the unexpanded status0 placeholders.
        for (const char* field : {"status.id", "status.probName", "status.user", "status.lang",
                                  "status.result", "status.time"})
            QCOMPARE(v.value(field), QString());
        QCOMPARE(v.value("status.m"), QString("{status0.m}"));
        QCOMPARE(v.value("status.color"), QString("{status0.color}"));
        QCOMPARE(v.value("status.mem"), QString("{status0.mem}"));
    } else {
        // The admin sees both rows on one page, with the time cell "-" as on any mode-3 page.
        QCOMPARE(v.value("curpage"), QString("1"));
        QCOMPARE(v.value("totpage"), QString("1"));
        QCOMPARE(v.values("status.id"), QStringList({"2", "1"}));
        QCOMPARE(v.value("status.time"), QString("-"));
    }
}

QTEST_GUILESS_MAIN(TestStatusPage)
#include "tst_statuspage.moc"
