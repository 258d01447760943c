/*
 * Checks the two-language page texts. It tests how a template name picks a language, and that
 * every text and result name exists in both Chinese and English with the same %1 and %2
 * placeholders. It also checks that the English texts hold no CJK characters and that the Chinese
 * texts keep their exact wording. The cjk expression is the shared check for English text.
 * PageText values pass through the data tables as int and are cast back.
 */
#include "pagetexts.h"
#include "resultcode.h"

#include <QRegularExpression>
#include <QtTest>

// The table of the texts the server writes into pages, in both languages.
class TestPageTexts : public QObject
{
    Q_OBJECT

private slots:
    void languageOfTemplate_data();
    void languageOfTemplate();
    void everyTextInBothLanguages();
    void resultNames_data();
    void resultNames();
    void chineseTextsUnchanged_data();
    void chineseTextsUnchanged();
};

namespace {

// Han ideographs, CJK punctuation, kana and the full-width forms.
const QRegularExpression cjk(QStringLiteral("[\\x{2E80}-\\x{9FFF}\\x{F900}-\\x{FAFF}"
                                            "\\x{FE30}-\\x{FE4F}\\x{FF00}-\\x{FFEF}]"));

} // namespace

void TestPageTexts::languageOfTemplate_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("english");
    // Chinese comes from a -zh suffix, with or without a region, from no suffix, and from an empty
    // name. -en, -en_GB and -de give English.
    QTest::newRow("plain") << "status" << false;
    QTest::newRow("English") << "status-en" << true;
    QTest::newRow("English region") << "status-en_GB" << true;
    QTest::newRow("Chinese region") << "status-zh_CN" << false;
    QTest::newRow("Chinese") << "status-zh" << false;
    // Another twin someone adds reads better with English texts than Chinese.
    QTest::newRow("German") << "status-de" << true;
    QTest::newRow("empty") << "" << false;
}

void TestPageTexts::languageOfTemplate()
{
    QFETCH(QString, name);
    QFETCH(bool, english);
    QCOMPARE(::languageOfTemplate(name) == PageLanguage::English, english);
}

void TestPageTexts::everyTextInBothLanguages()
{
    // Every PageText below Count is checked, and the failure message names the failing index.
    for (int i = 0; i < int(PageText::Count); ++i) {
        const QString chinese = pageText(PageText(i), PageLanguage::Chinese);
        const QString english = pageText(PageText(i), PageLanguage::English);
        QVERIFY2(!chinese.isEmpty() && !english.isEmpty(), qPrintable(QString::number(i)));
        // A Chinese text copied into the English column fails here, and the message prints the
        // English text.
        QVERIFY2(!cjk.match(english).hasMatch(), qPrintable(english));
        // Values go into the same places in both.
        QCOMPARE(english.count(QLatin1String("%1")), chinese.count(QLatin1String("%1")));
        QCOMPARE(english.count(QLatin1String("%2")), chinese.count(QLatin1String("%2")));
    }
    // Count lies past the last text, and asking for it gives an empty string.
    QVERIFY(pageText(PageText::Count, PageLanguage::English).isEmpty());
}

void TestPageTexts::resultNames_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QString>("english");
    // Codes 9, 16 and -1 have no name in either language and give an empty string.
    QTest::newRow("waiting") << 0 << "等待测评"
                             << "Waiting";
    QTest::newRow("accepted") << 4 << "正确"
                              << "Accepted";
    QTest::newRow("wrong answer") << 6 << "答案错误"
                                  << "Wrong answer";
    QTest::newRow("time limit") << 7 << "时间超限"
                                << "Time limit exceeded";
    QTest::newRow("compile error") << 11 << "编译错误"
                                   << "Compile error";
    QTest::newRow("unused") << 9 << ""
                            << "";
    QTest::newRow("outside") << 16 << ""
                             << "";
    QTest::newRow("negative") << -1 << ""
                              << "";
}

void TestPageTexts::resultNames()
{
    QFETCH(int, code);
    QFETCH(QString, chinese);
    QFETCH(QString, english);
    QCOMPARE(resultName(code, PageLanguage::Chinese), chinese);
    QCOMPARE(resultName(code, PageLanguage::English), english);
    // Every code with a Chinese name has an English one, and only those.
    for (int c = 0; c < ResultCode::TableSize; ++c) {
        QCOMPARE(resultName(c, PageLanguage::English).isEmpty(),
                 resultName(c, PageLanguage::Chinese).isEmpty());
        QVERIFY(!cjk.match(resultName(c, PageLanguage::English)).hasMatch());
    }
}

// The Chinese pages keep the texts they have always shown.
void TestPageTexts::chineseTextsUnchanged_data()
{
    // The column is int because QTest data columns need a registered metatype. PageText(text)
    // casts it back.
    QTest::addColumn<int>("text");
    QTest::addColumn<QString>("chinese");
    QTest::newRow("no such submission") << int(PageText::NoSuchSubmission) << "无此提交";
    QTest::newRow("unknown language") << int(PageText::UnknownLanguage) << "Unknow";
    QTest::newRow("status withheld") << int(PageText::StatusWithheld) << "OI赛制 赛时不能查看成绩!";
    QTest::newRow("standings withheld")
        << int(PageText::StandingsWithheld) << "NOI比赛模式，赛时不能查看成绩!";
    QTest::newRow("administrator") << int(PageText::Administrator) << "超级管理员";
    QTest::newRow("rank") << int(PageText::StandingsRank) << "序号";
    QTest::newRow("name") << int(PageText::StandingsName) << "姓名";
    QTest::newRow("solved") << int(PageText::StandingsSolved) << "AC数";
    QTest::newRow("score") << int(PageText::StandingsScore) << "总分";
    QTest::newRow("time") << int(PageText::StandingsTime) << "时间";
    QTest::newRow("exists") << int(PageText::NameExists) << "用户名已存在!";
}

void TestPageTexts::chineseTextsUnchanged()
{
    QFETCH(int, text);
    QFETCH(QString, chinese);
    QCOMPARE(pageText(PageText(text), PageLanguage::Chinese), chinese);
}

// This runs the tests without creating any application object.
QTEST_APPLESS_MAIN(TestPageTexts)
#include "tst_pagetexts.moc"
