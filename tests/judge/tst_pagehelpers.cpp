#include "forbiddencharacters.h"
#include "judgevalues.h"
#include "pagehelpers.h"
#include "resultcodes.h"

#include <QDateTime>
#include <QSet>
#include <QThread>
#include <QtTest>

#include <atomic>

class TestPageHelpers : public QObject
{
    Q_OBJECT

private slots:
    void resultTables_data();
    void resultTables();

    void userNames_data();
    void userNames();
    void everyForbiddenCharacterRejectsAName();

    void matchMinutes_data();
    void matchMinutes();

    void textToHtml_data();
    void textToHtml();
    void htmlEscape_data();
    void htmlEscape();

    void matchStartTimeIsNeverSeenHalfWritten();
};

void TestPageHelpers::resultTables_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("color");
    QTest::newRow("0 waiting") << 0 << "等待测评"
                               << "#909090";
    QTest::newRow("1 preparing") << 1 << "准备测评"
                                 << "#909090";
    QTest::newRow("2 compiling") << 2 << "编译"
                                 << "#909090";
    QTest::newRow("3 running") << 3 << "运行"
                               << "#909090";
    QTest::newRow("4 accepted") << 4 << "正确"
                                << "green";
    QTest::newRow("5 format") << 5 << "格式错误"
                              << "red";
    QTest::newRow("6 wrong") << 6 << "答案错误"
                             << "red";
    QTest::newRow("7 time") << 7 << "时间超限"
                            << "orange";
    QTest::newRow("8 memory") << 8 << "内存超限"
                              << "orange";
    QTest::newRow("9 unused") << 9 << ""
                              << "";
    QTest::newRow("10 runtime") << 10 << "运行时错误"
                                << "orange";
    QTest::newRow("11 compile") << 11 << "编译错误"
                                << "orange";
    QTest::newRow("12 unused") << 12 << ""
                               << "";
    QTest::newRow("13 unused") << 13 << ""
                               << "";
    QTest::newRow("14 data") << 14 << "数据错误"
                             << "#909090";
    QTest::newRow("15 requirements") << 15 << "不符要求"
                                     << "cyan4";
    QTest::newRow("below range") << -1 << ""
                                 << "";
    QTest::newRow("above range") << 16 << ""
                                 << "";
}

void TestPageHelpers::resultTables()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    QFETCH(QString, color);
    QCOMPARE(resultNames.value(code), name);
    QCOMPARE(resultColors.value(code), color);
}

void TestPageHelpers::userNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("illegal");
    QTest::newRow("latin") << "Alice" << false;
    QTest::newRow("underscore digit") << "Bob_2" << false;
    QTest::newRow("ideographs") << "张三" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("emoji outside the list") << "cat\U0001F408" << false;
    QTest::newRow("space") << "Alice Smith" << true;
    QTest::newRow("full stop") << "a.b" << true;
    QTest::newRow("full-width parentheses") << "张（三）" << true;
    QTest::newRow("euro sign") << "€uro" << true;
    QTest::newRow("backslash at the end") << "name\\" << true;
    QTest::newRow("apostrophe first") << "'x" << true;
    QTest::newRow("quotation mark") << "a\"b" << true;
    QTest::newRow("greek") << "αlpha" << true;
    QTest::newRow("cyrillic") << "Иван" << true;
    QTest::newRow("hiragana") << "さくら" << true;
    QTest::newRow("box drawing") << "a┼b" << true;
    QTest::newRow("parenthesised numeral") << "㈠" << true;
    QTest::newRow("iteration mark") << "人々" << true;
}

void TestPageHelpers::userNames()
{
    QFETCH(QString, name);
    QFETCH(bool, illegal);
    QCOMPARE(isIllegalUserName(name), illegal);
}

void TestPageHelpers::everyForbiddenCharacterRejectsAName()
{
    const QString& forbidden = forbiddenUserNameCharacters();
    QSet<QChar> distinct;
    for (const QChar c : forbidden)
        distinct.insert(c);
    QCOMPARE(forbidden.size(), 647);
    QCOMPARE(distinct.size(), 647);
    for (const QChar c : forbidden) {
        const QString name = QStringLiteral("ok") + c + QStringLiteral("ok");
        if (!isIllegalUserName(name))
            QFAIL(qPrintable(
                QStringLiteral("accepted U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0'))));
    }
    const QString ascii = QStringLiteral("\\'\" +-*/#$%&@|~^`,;.?!()[]{}<>");
    QCOMPARE(ascii.size(), 30);
    for (const QChar c : ascii)
        QVERIFY(distinct.contains(c));
}

void TestPageHelpers::matchMinutes_data()
{
    QTest::addColumn<QString>("startTime");
    QTest::addColumn<QString>("at");
    QTest::addColumn<int>("minutes");
    const QString start =
        QString::number(QDateTime(QDate(2024, 3, 5), QTime(9, 30, 0)).toMSecsSinceEpoch());
    QTest::newRow("119 s after") << start << "2024-03-05 09:31:59" << 1;
    QTest::newRow("61 s before") << start << "2024-03-05 09:28:59" << -1;
    QTest::newRow("59 s after") << start << "2024-03-05 09:30:59" << 0;
    QTest::newRow("two hours after") << start << "2024-03-05 11:30:00" << 120;
    QTest::newRow("unparsable time") << start << "2024-03-05T11:30:00" << 0;
    QTest::newRow("empty time") << start << "" << 0;

    // Without a valid start the clock runs from the epoch.
    const QString at = QStringLiteral("2024-01-01 00:00:00");
    const int sinceEpoch =
        int(QDateTime::fromString(at, "yyyy-MM-dd hh:mm:ss").toSecsSinceEpoch() / 60);
    QTest::newRow("no match started") << QString() << at << sinceEpoch;
    QTest::newRow("start not a number") << QString("soon") << at << sinceEpoch;
}

void TestPageHelpers::matchMinutes()
{
    QFETCH(QString, startTime);
    QFETCH(QString, at);
    QFETCH(int, minutes);
    matchStartTime = startTime;
    QCOMPARE(minutesSinceMatchStart(at), minutes);
    matchStartTime = QString();
}

void TestPageHelpers::textToHtml_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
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
    QCOMPARE(::textToHtml(text), expected);
    QCOMPARE(text, expected);
}

void TestPageHelpers::htmlEscape_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("attribute") << QByteArray("a=\"x\"/")
                               << QByteArray("a&#x3D;&quot;x&quot;&#x2F;");
    QTest::newRow("all seven") << QByteArray("<>\"'/`=")
                               << QByteArray("&lt;&gt;&quot;&#39;&#x2F;&#x60;&#x3D;");
    QTest::newRow("ampersand stays") << QByteArray("a&&b") << QByteArray("a&&b");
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

void TestPageHelpers::matchStartTimeIsNeverSeenHalfWritten()
{
    // Two values of different lengths; a reader must only ever see one of
    // them whole while a writer keeps swapping them.
    const QString shortValue = QStringLiteral("1700000000000");
    const QString longValue = QString(4096, QLatin1Char('9'));
    matchStartTime = shortValue;
    std::atomic<bool> stop{false};
    QScopedPointer<QThread> writer(QThread::create([&] {
        for (int i = 0; !stop.load(); ++i) {
            matchStartTime = (i % 2) ? longValue : shortValue;
            matchStarted = (i % 2) != 0;
        }
    }));
    writer->start();
    int mismatches = 0;
    for (int i = 0; i < 200000; ++i) {
        const QString seen = matchStartTime;
        if (seen != shortValue && seen != longValue)
            ++mismatches;
    }
    stop = true;
    QVERIFY(writer->wait(30000));
    QCOMPARE(mismatches, 0);
    matchStartTime = QString();
    matchStarted = false;
}

QTEST_GUILESS_MAIN(TestPageHelpers)
#include "tst_pagehelpers.moc"
