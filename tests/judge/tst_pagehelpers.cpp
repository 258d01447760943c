/*
 * Tests the helpers that pages use: the administrator check, withholding of results, decoding of
 * request text, counting minutes from the match start, the two HTML escapers and hiding of
 * problems under strict rules. Most helpers read globals such as adminName, matchMode,
 * matchStartTime and strictContestRules. Each test sets the global for its row, calls the helper
 * and compares the result. The clock test gives the match clock singleton a fresh in-memory store
 * for each row. One test writes matchStartTime from a second thread while the main thread reads
 * it.
 */
#include "judgevalues.h"
#include "matchclock.h"
#include "matchstore.h"
#include "matchmode.h"
#include "pagehelpers.h"

#include <QDateTime>
#include <QThread>
#include <QtTest>

#include <atomic>

class TestPageHelpers : public QObject
{
    Q_OBJECT

private slots:
    void textEndsAtZeroByte();
    void administratorTest_data();
    void administratorTest();
    void resultsWithheld_data();
    void resultsWithheld();

    void matchMinutes_data();
    void matchMinutes();

    void textToHtml_data();
    void textToHtml();
    void htmlEscape_data();
    void htmlEscape();

    void matchStartTimeIsNeverSeenHalfWritten();
    void sinceMatchStart_data();
    void sinceMatchStart();
    void problemsHiddenByStrictRules_data();
    void problemsHiddenByStrictRules();
};

void TestPageHelpers::administratorTest_data()
{
    // Names are compared as exact bytes, so letter case, a trailing blank or bytes after a zero
    // byte each make a different name. An empty user name does not match a name that is set.
    QTest::addColumn<QByteArray>("admin");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<bool>("isAdmin");
    QTest::newRow("same bytes") << QByteArray("Tavrenok") << QByteArray("Tavrenok") << true;
    QTest::newRow("letter case") << QByteArray("Tavrenok") << QByteArray("tavrenok") << false;
    QTest::newRow("trailing blank") << QByteArray("Tavrenok") << QByteArray("Tavrenok ") << false;
    QTest::newRow("not logged in") << QByteArray("Tavrenok") << QByteArray() << false;
    QTest::newRow("non-ASCII") << QString("管理员").toUtf8() << QString("管理员").toUtf8() << true;
    QTest::newRow("bytes after a zero byte")
        << QByteArray("admin") << QByteArray("admin\0x", 7) << false;
    // An empty administrator setting makes nobody the administrator.
    QTest::newRow("empty setting") << QByteArray() << QByteArray() << false;
}

void TestPageHelpers::administratorTest()
{
    QFETCH(QByteArray, admin);
    QFETCH(QByteArray, user);
    QFETCH(bool, isAdmin);
    // The global is restored before QCOMPARE because a failing QCOMPARE returns at once, which
    // would leave this row's administrator set for later tests.
    const QByteArray saved = adminName;
    adminName = admin;
    const bool result = isAdministrator(user);
    adminName = saved;
    QCOMPARE(result, isAdmin);
}

void TestPageHelpers::resultsWithheld_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("administrator");
    QTest::addColumn<bool>("withheld");
    // Results are withheld only in NOI mode, only while the match runs, and only for a
    // non-administrator. ACM and mode 1 withhold nothing in these rows.
    QTest::newRow("NOI, running, contestant") << MatchMode::Noi << true << false << true;
    QTest::newRow("NOI, running, administrator") << MatchMode::Noi << true << true << false;
    QTest::newRow("NOI, ended") << MatchMode::Noi << false << false << false;
    QTest::newRow("ACM, running") << MatchMode::Acm << true << false << false;
    QTest::newRow("training, running") << 1 << true << false << false;
}

void TestPageHelpers::resultsWithheld()
{
    QFETCH(int, mode);
    QFETCH(bool, running);
    QFETCH(bool, administrator);
    QFETCH(bool, withheld);
    const int saved = matchMode;
    matchMode = mode;
    // The leading :: calls the free function rather than this slot of the same name.
    const bool result = ::resultsWithheld(administrator, running);
    matchMode = saved;
    QCOMPARE(result, withheld);
}

void TestPageHelpers::textEndsAtZeroByte()
{
    // Bytes are decoded as UTF-8 and decoding stops at the first zero byte, so "ab\0cd" gives
    // "ab".
    QCOMPARE(textFromBytes(QByteArray("ab\0cd", 5)), QString("ab"));
    QCOMPARE(textFromBytes(QString("张三").toUtf8()), QString("张三"));
    QCOMPARE(textFromBytes(QByteArray()), QString());
}

void TestPageHelpers::matchMinutes_data()
{
    QTest::addColumn<QString>("startTime");
    QTest::addColumn<QString>("at");
    QTest::addColumn<int>("minutes");
    // The start is stored as decimal milliseconds since the epoch, for 09:30:00 local time.
    const QString start =
        QString::number(QDateTime(QDate(2024, 3, 5), QTime(9, 30, 0)).toMSecsSinceEpoch());
    // Minutes are truncated toward zero: 119 s gives 1, 59 s gives 0, and -61 s gives -1 rather
    // than -2.
    QTest::newRow("119 s after") << start << "2024-03-05 09:31:59" << 1;
    QTest::newRow("61 s before") << start << "2024-03-05 09:28:59" << -1;
    QTest::newRow("59 s after") << start << "2024-03-05 09:30:59" << 0;
    QTest::newRow("two hours after") << start << "2024-03-05 11:30:00" << 120;
    // A time that is not in "yyyy-MM-dd hh:mm:ss" form, such as one with a T or an empty one,
    // counts as minute 0.
    QTest::newRow("unparsable time") << start << "2024-03-05T11:30:00" << 0;
    QTest::newRow("empty time") << start << "" << 0;

    // Without a valid start the clock runs from the epoch.
    const QString at = QStringLiteral("2024-01-01 00:00:00");
    // The expected value is the whole minutes from the epoch to the given time. The row "soon"
    // expects the same value, since toLongLong returns 0 for it.
    const int sinceEpoch =
        int(QDateTime::fromString(at, "yyyy-MM-dd hh:mm:ss").toSecsSinceEpoch() / 60);
    QTest::newRow("no match started") << QString() << at << sinceEpoch;
    // The start keeps its milliseconds: 59.5 s after it is minute 0.
    const QString startWithMs = QString::number(start.toLongLong() + 500);
    // 09:31:00 is 59.5 s after 09:30:00.500, which truncates to 59 s and so to minute 0. 09:28:59
    // is 61.5 s before it, which gives -61 s and so -1.
    QTest::newRow("start with milliseconds") << startWithMs << "2024-03-05 09:31:00" << 0;
    QTest::newRow("before a start with milliseconds") << startWithMs << "2024-03-05 09:28:59" << -1;
    QTest::newRow("start not a number") << QString("soon") << at << sinceEpoch;
}

void TestPageHelpers::matchMinutes()
{
    QFETCH(QString, startTime);
    QFETCH(QString, at);
    QFETCH(int, minutes);
    matchStartTime = startTime;
    QCOMPARE(minutesSinceMatchStart(at), minutes);
    // Conversions are remembered: asked again, the same answer.
    QCOMPARE(minutesSinceMatchStart(at), minutes);
    // The way QDateTime counts it.
    const QDateTime atTime = QDateTime::fromString(at, "yyyy-MM-dd hh:mm:ss");
    if (atTime.isValid()) {
        // The cross-check reads the start the same way: toLongLong gives 0 for empty or
        // non-numeric text, which is the epoch.
        const QDateTime startTimeValue = QDateTime::fromMSecsSinceEpoch(startTime.toLongLong());
        QCOMPARE(int(startTimeValue.secsTo(atTime) / 60), minutes);
    }
    // The start is cleared so later tests begin with no match start.
    matchStartTime = QString();
}

void TestPageHelpers::textToHtml_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    // Only < and > are escaped, and a line feed becomes <br>. Ampersands, quotes and carriage
    // returns are kept, so an entity already in the text still renders as that entity.
    QTest::newRow("less-than and line feed") << QByteArray("a<b\n") << QByteArray("a&lt;b<br>");
    QTest::newRow("entity passes") << QByteArray("&amp; & x") << QByteArray("&amp; & x");
    QTest::newRow("tags") << QByteArray("<b>x</b>") << QByteArray("&lt;b&gt;x&lt;/b&gt;");
    QTest::newRow("carriage return stays") << QByteArray("1\r\n2") << QByteArray("1\r<br>2");
    QTest::newRow("quotes stay") << QByteArray("\"'") << QByteArray("\"'");
    QTest::newRow("utf-8") << QString("题目 < 10").toUtf8() << QString("题目 &lt; 10").toUtf8();
    QTest::newRow("stops at zero byte") << QByteArray("ab\0<cd", 6) << QByteArray("ab");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestPageHelpers::textToHtml()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    QByteArray text = input;
    // The function changes its argument in place and also returns the text, so both are checked.
    QCOMPARE(::textToHtml(text), expected);
    QCOMPARE(text, expected);
}

void TestPageHelpers::htmlEscape_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    // Unlike textToHtml, this escapes & as well as the seven characters in the next row, and keeps
    // line breaks and zero bytes as they are.
    QTest::newRow("attribute") << QByteArray("a=\"x\"/")
                               << QByteArray("a&#x3D;&quot;x&quot;&#x2F;");
    QTest::newRow("all seven") << QByteArray("<>\"'/`=")
                               << QByteArray("&lt;&gt;&quot;&#39;&#x2F;&#x60;&#x3D;");
    // "&" first: the page shows the bytes, an entity in them as written.
    QTest::newRow("ampersand") << QByteArray("a&&b") << QByteArray("a&amp;&amp;b");
    QTest::newRow("entity stays text")
        << QByteArray("&lt;&#60;") << QByteArray("&amp;lt;&amp;#60;");
    QTest::newRow("line breaks stay") << QByteArray("x\r\ny\n") << QByteArray("x\r\ny\n");
    QTest::newRow("program") << QByteArray("if(a<b)c='/';")
                             << QByteArray("if(a&lt;b)c&#x3D;&#39;&#x2F;&#39;;");
    QTest::newRow("zero bytes kept") << QByteArray("a\0<", 3) << QByteArray("a\0&lt;", 6);
}

void TestPageHelpers::htmlEscape()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    ::htmlEscape(input);
    QCOMPARE(input, expected);
}

void TestPageHelpers::sinceMatchStart_data()
{
    QTest::addColumn<QString>("startTime");
    QTest::addColumn<QString>("at");
    QTest::addColumn<bool>("since");
    // Stored times have whole seconds: the second of the start counts.
    const QString start =
        QString::number(QDateTime(QDate(2024, 3, 5), QTime(9, 30, 0, 700)).toMSecsSinceEpoch());
    // With the start at 09:30:00.700, the time 09:30:00 counts even though it is 0.7 s earlier,
    // while 09:29:59 does not. An empty start or an unparsable time gives false.
    QTest::newRow("the second of the start") << start << "2024-03-05 09:30:00" << true;
    QTest::newRow("a second before") << start << "2024-03-05 09:29:59" << false;
    QTest::newRow("a day after") << start << "2024-03-06 09:00:00" << true;
    QTest::newRow("no start yet") << QString() << "2024-03-06 09:00:00" << false;
    QTest::newRow("unparsable time") << start << "2024-03-06T09:00:00" << false;
}

void TestPageHelpers::sinceMatchStart()
{
    QFETCH(QString, startTime);
    QFETCH(QString, at);
    QFETCH(bool, since);
    const QString saved = matchStartTime;
    matchStartTime = startTime;
    const bool result = submittedSinceMatchStart(at);
    matchStartTime = saved;
    QCOMPARE(result, since);
}

void TestPageHelpers::problemsHiddenByStrictRules_data()
{
    QTest::addColumn<bool>("strict");
    QTest::addColumn<QString>("match"); // none, running, ended
    QTest::addColumn<bool>("administrator");
    QTest::addColumn<bool>("hidden");
    // Problems are hidden only under strict rules, with no match ever started, for a
    // non-administrator. A running or ended match shows them.
    QTest::newRow("default rules") << false << "none" << false << false;
    QTest::newRow("before the first start") << true << "none" << false << true;
    QTest::newRow("administrator before the start") << true << "none" << true << false;
    QTest::newRow("running") << true << "running" << false << false;
    QTest::newRow("after the end") << true << "ended" << false << false;
}

void TestPageHelpers::problemsHiddenByStrictRules()
{
    QFETCH(bool, strict);
    QFETCH(QString, match);
    QFETCH(bool, administrator);
    QFETCH(bool, hidden);
    MatchClock& clock = MatchClock::instance();
    // A fresh store for each row keeps a start or end from an earlier row out of this one.
    clock.setStore(std::make_unique<MemoryMatchStore>());
    if (match != QLatin1String("none"))
        QVERIFY(clock.start(clock.now() - 60000, 0, 0));
    if (match == QLatin1String("ended"))
        QVERIFY(clock.end());
    strictContestRules = strict;
    const bool result = problemsHidden(administrator);
    // Strict rules, the store and the clock are reset before QCOMPARE, so a failing row does not
    // leave the singleton started for other tests.
    strictContestRules = false;
    clock.setStore(std::make_unique<MemoryMatchStore>());
    clock.reset();
    QCOMPARE(result, hidden);
}

void TestPageHelpers::matchStartTimeIsNeverSeenHalfWritten()
{
    // Two values of different lengths; a reader must only ever see one of
    // them whole while a writer keeps swapping them.
    const QString shortValue = QStringLiteral("1700000000000");
    // The long value has 4096 characters, so each copy is long and a torn read would have time to
    // appear.
    const QString longValue = QString(4096, QLatin1Char('9'));
    matchStartTime = shortValue;
    std::atomic<bool> stop{false};
    QScopedPointer<QThread> writer(QThread::create([&] {
        for (int i = 0; !stop.load(); ++i) {
            matchStartTime = (i % 2) ? longValue : shortValue;
            // matchStarted is toggled as well, so writes to both globals interleave with the
            // reads.
            matchStarted = (i % 2) != 0;
        }
    }));
    writer->start();
    int mismatches = 0;
    // Mismatches are counted rather than failing inside the loop, so stop is always set and the
    // writer is joined before any check can return.
    for (int i = 0; i < 200000; ++i) {
        const QString seen = matchStartTime;
        if (seen != shortValue && seen != longValue)
            ++mismatches;
    }
    stop = true;
    // wait gives up after 30000 ms and returns false, so a stuck writer fails the test instead of
    // hanging it.
    QVERIFY(writer->wait(30000));
    QCOMPARE(mismatches, 0);
    matchStartTime = QString();
    matchStarted = false;
}

// This creates a QCoreApplication without a GUI and runs every slot.
QTEST_GUILESS_MAIN(TestPageHelpers)
#include "tst_pagehelpers.moc"
