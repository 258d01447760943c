/*
 * Checks Lookalike's character classes, the confusable-name search in LookalikeNames, and the
 * registration checks userNameProblem and badUserNameCharacter. Data rows spell awkward characters
 * through fromCodePoints, so invisible and confusable ones appear as numbers in the source. Every
 * registrationRules row checks both the kind of problem and the index of the offending character.
 * That index is -1 when the whole name, not one character, is at fault.
 */
#include <QtTest>

#include "lookalike.h"
#include "usernamerules.h"

// Names a reader cannot tell apart: blank-looking and symbol characters,
// and confusable skeletons (ICU's spoof checker).
class TestLookalike : public QObject
{
    Q_OBJECT

private slots:
    void characters_data();
    void characters();
    void namesAgainstExistingOnes_data();
    void namesAgainstExistingOnes();
    void registrationRules_data();
    void registrationRules();
};

namespace {

// One code point at a time; fromUcs4 turns a code point above U+FFFF into a two-unit surrogate
// pair, which later QString indexes count as two.
QString fromCodePoints(std::initializer_list<uint> codePoints)
{
    QString text;
    for (const uint c : codePoints)
        text += QString::fromUcs4(&c, 1);
    return text;
}

} // namespace

void TestLookalike::characters_data()
{
    // The two classes are independent, and a character can be in both, as the blank Braille
    // pattern row shows.
    QTest::addColumn<uint>("codePoint");
    QTest::addColumn<bool>("blank");
    QTest::addColumn<bool>("symbol");
    QTest::newRow("latin letter") << uint('a') << false << false;
    QTest::newRow("digit") << uint('7') << false << false;
    QTest::newRow("underscore") << uint('_') << false << false;
    QTest::newRow("Chinese character") << uint(0x4E2D) << false << false;
    // Combining marks are in neither class, so accented names built from them stay allowed.
    QTest::newRow("combining acute accent") << uint(0x0301) << false << false;
    QTest::newRow("Hangul filler") << uint(0x3164) << true << false;
    QTest::newRow("Hangul choseong filler") << uint(0x115F) << true << false;
    QTest::newRow("Hangul jungseong filler") << uint(0x1160) << true << false;
    QTest::newRow("half-width Hangul filler") << uint(0xFFA0) << true << false;
    QTest::newRow("combining grapheme joiner") << uint(0x034F) << true << false;
    QTest::newRow("variation selector 16") << uint(0xFE0F) << true << false;
    QTest::newRow("blank Braille pattern") << uint(0x2800) << true << true;
    QTest::newRow("no-break space") << uint(0x00A0) << true << false;
    QTest::newRow("zero-width space") << uint(0x200B) << true << false;
    QTest::newRow("ideographic space") << uint(0x3000) << true << false;
    QTest::newRow("grinning face") << uint(0x1F600) << false << true;
    QTest::newRow("heart") << uint(0x2764) << false << true;
    QTest::newRow("skin tone modifier") << uint(0x1F3FB) << false << true;
    QTest::newRow("keycap") << uint(0x20E3) << false << true;
    QTest::newRow("regional indicator") << uint(0x1F1E8) << false << true;
    QTest::newRow("replacement character") << uint(0xFFFD) << false << true;
    QTest::newRow("private use") << uint(0xE000) << false << true;
    // Unassigned code points are grouped with symbols.
    QTest::newRow("unassigned") << uint(0x0378) << false << true;
}

void TestLookalike::characters()
{
    QFETCH(uint, codePoint);
    QFETCH(bool, blank);
    QFETCH(bool, symbol);
    QCOMPARE(Lookalike::isBlank(codePoint), blank);
    QCOMPARE(Lookalike::isSymbolOrUnassigned(codePoint), symbol);
}

void TestLookalike::namesAgainstExistingOnes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("alike");
    // alike is the existing name the candidate should be reported as resembling; an empty value
    // means no look-alike is found.
    QTest::newRow("Cyrillic i") << fromCodePoints({'a', 'd', 'm', 0x0456, 'n'}) << "admin";
    QTest::newRow("Cyrillic a") << fromCodePoints({0x0430, 'l', 'i', 'c', 'e'}) << "alice";
    QTest::newRow("capital I for l") << "aIice"
                                     << "alice";
    QTest::newRow("digit one for l") << "a1ice"
                                     << "alice";
    QTest::newRow("r n for m") << "rnary"
                               << "mary";
    QTest::newRow("digit zero for O") << "B0B"
                                      << "BOB";
    QTest::newRow("full-width letters")
        << fromCodePoints({0xFF41, 0xFF44, 0xFF4D, 0xFF49, 0xFF4E}) << "admin";
    QTest::newRow("Greek omicron") << fromCodePoints({'b', 0x03BF, 'b'}) << "bob";
    // An exact existing name is not reported, so lookalikeOf only names a different entry.
    QTest::newRow("the same name is no look-alike") << "alice"
                                                    << "";
    QTest::newRow("another name") << "alicia"
                                  << "";
    // Differing only in letter case is not treated as a look-alike here.
    QTest::newRow("other letter case") << "Alice"
                                       << "";
    QTest::newRow("Chinese name") << QStringLiteral("张三") << "";
    QTest::newRow("a name next to a Chinese one") << QStringLiteral("张三丰") << "";
}

void TestLookalike::namesAgainstExistingOnes()
{
    QFETCH(QString, name);
    QFETCH(QString, alike);
    // The list holds both BOB and bob, so the rows above also check which of two similar existing
    // names comes back.
    const LookalikeNames existing({"admin", "alice", "mary", "BOB", "bob", QStringLiteral("张三")});
    QCOMPARE(existing.lookalikeOf(name), alike);
}

void TestLookalike::registrationRules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("problem");
    QTest::addColumn<int>("position");
    // The enum is stored as int so it can be a plain data column.
    const int none = int(UserNameProblem::None);
    const int illegal = int(UserNameProblem::IllegalCharacter);
    const int invisible = int(UserNameProblem::InvisibleCharacter);
    const int likeAdmin = int(UserNameProblem::LikeAdministrator);
    QTest::newRow("plain") << "alice_2" << none << -1;
    QTest::newRow("Chinese") << QStringLiteral("张三") << none << -1;
    QTest::newRow("accented letter") << QStringLiteral("zoë") << none << -1;
    // The emoji sits at index 1, right after 'a'.
    QTest::newRow("emoji") << fromCodePoints({'a', 0x1F600}) << illegal << 1;
    // The heart at index 1 is reported as illegal before the selector after it is considered.
    QTest::newRow("emoji with a selector") << fromCodePoints({'a', 0x2764, 0xFE0F}) << illegal << 1;
    QTest::newRow("replacement character") << fromCodePoints({'b', 0xFFFD, 'b'}) << illegal << 1;
    QTest::newRow("blank Braille pattern") << fromCodePoints({'b', 0x2800}) << illegal << 1;
    QTest::newRow("Hangul filler alone") << fromCodePoints({0x3164}) << invisible << 0;
    QTest::newRow("Hangul choseong filler") << fromCodePoints({'x', 0x115F}) << invisible << 1;
    QTest::newRow("combining grapheme joiner")
        << fromCodePoints({'a', 0x034F, 'b'}) << invisible << 1;
    QTest::newRow("variation selector") << fromCodePoints({'a', 0xFE0F}) << invisible << 1;
    QTest::newRow("no-break space after the administrator")
        << fromCodePoints({'a', 'd', 'm', 'i', 'n', 0x00A0}) << invisible << 5;
    QTest::newRow("administrator with a Cyrillic i")
        << fromCodePoints({'a', 'd', 'm', 0x0456, 'n'}) << likeAdmin << -1;
    // Capitals count as the administrator's name here, unlike the Alice row against alice among
    // existing names.
    QTest::newRow("administrator in capitals") << "ADMIN" << likeAdmin << -1;
    QTest::newRow("administrator with a dotless i")
        << fromCodePoints({'a', 'd', 'm', 0x0131, 'n'}) << likeAdmin << -1;
}

void TestLookalike::registrationRules()
{
    QFETCH(QString, name);
    QFETCH(int, problem);
    QFETCH(int, position);
    // The administrator's name is passed in, and the position check uses its own function,
    // independent of the problem kind.
    QCOMPARE(int(userNameProblem(name, "admin")), problem);
    QCOMPARE(badUserNameCharacter(name).position, position);
}

QTEST_GUILESS_MAIN(TestLookalike)
#include "tst_lookalike.moc"
