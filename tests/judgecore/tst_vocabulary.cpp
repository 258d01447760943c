/*
 * Pins values shared across the judge's programs: ResultCode's name and colour tables and its
 * named codes, and the rules for user names. Names are checked three ways. isIllegalUserName
 * answers yes or no; userNameProblem gives one reason: empty, forbidden or invisible character,
 * too long, or like the administrator. badUserNameCharacter reports which character is bad and
 * where. The cases show that a forbidden character outranks an invisible one, and that lengths and
 * positions count code points, not UTF-16 units.
 */
#include "forbiddencharacters.h"
#include "resultcode.h"
#include "usernamerules.h"

#include <QSet>
#include <QtTest>

// The names every program of the judge shares: result codes and the
// characters user names may not contain.
class TestVocabulary : public QObject
{
    Q_OBJECT

private slots:
    void resultTables_data();
    void resultTables();
    void namedCodesMatchTheTable();

    void userNames_data();
    void userNames();
    void everyForbiddenCharacterRejectsAName();
    void userNameProblems_data();
    void userNameProblems();
    void badUserNameCharacters_data();
    void badUserNameCharacters();
};

// Needed so UserNameProblem can be a data column read back with QFETCH.
Q_DECLARE_METATYPE(UserNameProblem)

void TestVocabulary::resultTables_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("color");
    // Each row gives a code with its expected display name and colour; 9, 12 and 13 have no entry
    // and yield empty strings.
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
    // Codes below 0 or past the end of the table, however large, must come back as empty strings.
    QTest::newRow("below range") << -1 << ""
                                 << "";
    QTest::newRow("above range") << 16 << ""
                                 << "";
    QTest::newRow("far above range") << 1000000 << ""
                                     << "";
}

void TestVocabulary::resultTables()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    QFETCH(QString, color);
    QCOMPARE(ResultCode::name(code), name);
    QCOMPARE(ResultCode::color(code), color);
}

void TestVocabulary::userNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("illegal");
    QTest::newRow("latin") << "Alice" << false;
    QTest::newRow("underscore digit") << "Bob_2" << false;
    QTest::newRow("ideographs") << "张三" << false;
    // An empty name is not illegal here; userNameProblem reports emptiness separately as Empty.
    QTest::newRow("empty") << "" << false;
    // An emoji beyond the first plane, so the check must look at whole code points rather than
    // single UTF-16 units.
    QTest::newRow("emoji (no letter, digit or mark)") << "cat\U0001F408" << true;
    QTest::newRow("space") << "Alice Smith" << true;
    QTest::newRow("full stop") << "a.b" << true;
    QTest::newRow("full-width parentheses") << "张（三）" << true;
    QTest::newRow("euro sign") << "€uro" << true;
    QTest::newRow("backslash at the end") << "name\\" << true;
    QTest::newRow("apostrophe first") << "'x" << true;
    QTest::newRow("quotation mark") << "a\"b" << true;
    // Being a letter is not enough: the Greek, Cyrillic and hiragana names are illegal, while the
    // ideographs above pass.
    QTest::newRow("greek") << "αlpha" << true;
    QTest::newRow("cyrillic") << "Иван" << true;
    QTest::newRow("hiragana") << "さくら" << true;
    QTest::newRow("box drawing") << "a┼b" << true;
    QTest::newRow("parenthesised numeral") << "㈠" << true;
    QTest::newRow("iteration mark") << "人々" << true;
}

void TestVocabulary::userNames()
{
    QFETCH(QString, name);
    QFETCH(bool, illegal);
    QCOMPARE(isIllegalUserName(name), illegal);
}

void TestVocabulary::everyForbiddenCharacterRejectsAName()
{
    // Each character of the forbidden list, placed between two "ok", must make the name illegal.
    // The list must also hold 647 characters with no repeats, so an added, dropped or doubled
    // entry fails here.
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
    // The size check guards the literal itself, so an escaping slip that drops or merges a
    // character is caught. Underscore is absent, which matches "Bob_2" being legal.
    QCOMPARE(ascii.size(), 30);
    for (const QChar c : ascii)
        QVERIFY(distinct.contains(c));
}

void TestVocabulary::namedCodesMatchTheTable()
{
    // Both tables must have exactly TableSize entries, one for each code.
    QCOMPARE(resultNames.size(), ResultCode::TableSize);
    QCOMPARE(resultColors.size(), ResultCode::TableSize);
    QCOMPARE(ResultCode::name(ResultCode::Accepted), QStringLiteral("正确"));
    QCOMPARE(ResultCode::name(ResultCode::CompileError), QStringLiteral("编译错误"));
    QCOMPARE(ResultCode::name(ResultCode::Rejected), QStringLiteral("不符要求"));
    QCOMPARE(ResultCode::name(ResultCode::DataError), QStringLiteral("数据错误"));
    // Running is not final, Preparing counts as in progress while Waiting does not, and Accepted
    // is final.
    QVERIFY(!ResultCode::isFinal(ResultCode::Running));
    QVERIFY(ResultCode::isInProgress(ResultCode::Preparing));
    QVERIFY(!ResultCode::isInProgress(ResultCode::Waiting));
    QVERIFY(ResultCode::isFinal(ResultCode::Accepted));
}

void TestVocabulary::userNameProblems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("admin");
    QTest::addColumn<UserNameProblem>("problem");
    using P = UserNameProblem;
    const QString admin = QStringLiteral("Tavrenok");
    QTest::newRow("plain") << "alice" << admin << P::None;
    QTest::newRow("ideographs") << "张三" << admin << P::None;
    QTest::newRow("empty") << "" << admin << P::Empty;
    // This name holds a space and then a tab; the expected answer is the forbidden character, not
    // the invisible one.
    QTest::newRow("forbidden first") << "a b\t" << admin << P::IllegalCharacter;
    QTest::newRow("tab") << "a\tb" << admin << P::InvisibleCharacter;
    QTest::newRow("delete") << "a\x7f" << admin << P::InvisibleCharacter;
    QTest::newRow("soft hyphen") << QString("ab") + QChar(0xAD) << admin << P::InvisibleCharacter;
    QTest::newRow("left-to-right mark")
        << QString(QChar(0x200E)) + "x" << admin << P::InvisibleCharacter;
    QTest::newRow("tag character beyond the first plane")
        << QString("x") + QString::fromUcs4(U"\U000E0041") << admin << P::InvisibleCharacter;
    // 32 characters is the longest length accepted; 33 gives TooLong.
    QTest::newRow("32 characters") << QString(32, QLatin1Char('x')) << admin << P::None;
    QTest::newRow("33 characters") << QString(33, QLatin1Char('x')) << admin << P::TooLong;
    // Characters, not UTF-16 units: 32 of them beyond the first plane fit.
    QTest::newRow("32 characters of two units")
        << QString::fromUcs4(U"\U00020000").repeated(32) << admin << P::None;
    // The comparison with the administrator's name ignores case and full-width forms, but an added
    // suffix makes a different name; a null administrator name turns the comparison off.
    QTest::newRow("the administrator") << "Tavrenok" << admin << P::LikeAdministrator;
    QTest::newRow("other case") << "tAVRENOK" << admin << P::LikeAdministrator;
    QTest::newRow("full-width") << QString::fromUtf8("Ｔａｖｒｅｎｏｋ") << admin
                                << P::LikeAdministrator;
    QTest::newRow("a different name") << "Tavrenok2" << admin << P::None;
    QTest::newRow("no administrator given") << "Tavrenok" << QString() << P::None;
    // An administrator name that itself hides characters is compared as seen.
    QTest::newRow("administrator with an invisible character")
        << "boss" << QString("bo") + QChar(0x200B) + "ss" << P::LikeAdministrator;
}

void TestVocabulary::userNameProblems()
{
    QFETCH(QString, name);
    QFETCH(QString, admin);
    QFETCH(UserNameProblem, problem);
    QCOMPARE(userNameProblem(name, admin), problem);
}

void TestVocabulary::badUserNameCharacters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("position");
    QTest::addColumn<uint>("codePoint");
    // With no bad character the position is -1 and the code point 0.
    QTest::newRow("none") << "alice" << -1 << 0u;
    QTest::newRow("empty") << "" << -1 << 0u;
    QTest::newRow("space") << "new user" << 3 << uint(' ');
    // The full-width comma is at position 2, after two ideographs.
    QTest::newRow("full-width comma") << QString::fromUtf8("张三，李四") << 2 << 0xFF0Cu;
    // The forbidden character is the one the problem names, even when an
    // invisible one comes first.
    QTest::newRow("forbidden after invisible") << "a\tb c" << 3 << uint(' ');
    QTest::newRow("invisible only") << QString("ab") + QChar(0x200B) << 2 << 0x200Bu;
    // Positions count characters, not UTF-16 units.
    QTest::newRow("after a character beyond the first plane")
        << QString::fromUcs4(U"\U00020000") + "." << 1 << uint('.');
}

void TestVocabulary::badUserNameCharacters()
{
    QFETCH(QString, name);
    QFETCH(int, position);
    QFETCH(uint, codePoint);
    // position and codePoint both come from the one returned value.
    const UserNameCharacter bad = badUserNameCharacter(name);
    QCOMPARE(bad.position, position);
    QCOMPARE(bad.codePoint, codePoint);
}

// The tests run without an application object.
QTEST_APPLESS_MAIN(TestVocabulary)
#include "tst_vocabulary.moc"
