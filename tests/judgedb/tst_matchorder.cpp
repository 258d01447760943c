#include "matchorder.h"

#include <QtTest>

// The match list as every page and the tool read it: one slot per part
// between commas, a slot naming a problem only for a plain number, the
// last slot of a number winning.
class TestMatchOrder : public QObject
{
    Q_OBJECT

private slots:
    void parts_data();
    void parts();
    void textOfListsTheProblems();
};

namespace {

// The slots as text: the number, or "-" for a slot that names none.
QStringList slotTexts(const MatchOrder& order)
{
    QStringList texts;
    for (int slot = 0; slot < order.slotCount(); ++slot) {
        const std::optional<int> problem = order.problemAt(slot);
        texts << (problem ? QString::number(*problem) : QStringLiteral("-"));
    }
    return texts;
}

} // namespace

void TestMatchOrder::parts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expectedSlots");
    QTest::addColumn<QList<int>>("problems");

    QTest::newRow("as judgectl writes it")
        << "1001,1003,1002" << QStringList{"1001", "1003", "1002"} << QList<int>{1001, 1003, 1002};
    QTest::newRow("blanks around, an empty slot")
        << "1001, 1003,,1002 " << QStringList{"1001", "1003", "-", "1002"}
        << QList<int>{1001, 1003, 1002};
    QTest::newRow("tab and line break") << "\t1\n,2" << QStringList{"1", "2"} << QList<int>{1, 2};
    QTest::newRow("a comma at the end") << "1,2," << QStringList{"1", "2", "-"} << QList<int>{1, 2};
    QTest::newRow("a number twice: the last slot wins")
        << "3,1,3" << QStringList{"-", "1", "3"} << QList<int>{1, 3};
    QTest::newRow("the same number written twice")
        << "3,3" << QStringList{"-", "3"} << QList<int>{3};
    QTest::newRow("leading zeros are the same number")
        << "007,7" << QStringList{"-", "7"} << QList<int>{7};
    QTest::newRow("problem 0") << "0" << QStringList{"0"} << QList<int>{0};
    QTest::newRow("signs, letters, hexadecimal")
        << "+5,-3,12a,0x10,1 2,7" << QStringList{"-", "-", "-", "-", "-", "7"} << QList<int>{7};
    QTest::newRow("digits of another script")
        << QString::fromUtf8("\u0661\u0662,5") << QStringList{"-", "5"} << QList<int>{5};
    QTest::newRow("beyond an int")
        << "2147483648,2147483647" << QStringList{"-", "2147483647"} << QList<int>{2147483647};
    QTest::newRow("no list") << "" << QStringList{} << QList<int>{};
    QTest::newRow("only a blank") << " " << QStringList{"-"} << QList<int>{};
}

void TestMatchOrder::parts()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expectedSlots);
    QFETCH(QList<int>, problems);

    const MatchOrder order(text);
    QCOMPARE(slotTexts(order), expectedSlots);
    QCOMPARE(order.problems(), problems);
    QVERIFY(!order.problemAt(-1));
    QVERIFY(!order.problemAt(order.slotCount()));
    // Every problem is found in its one slot, and nothing else is found.
    for (const int problem : problems) {
        QVERIFY(order.contains(problem));
        QCOMPARE(order.problemAt(order.slotOf(problem)), std::optional<int>(problem));
    }
    QVERIFY(!order.contains(4242));
    QCOMPARE(order.slotOf(4242), -1);
}

void TestMatchOrder::textOfListsTheProblems()
{
    QCOMPARE(MatchOrder::textOf({1001, 1003, 1002}), QStringLiteral("1001,1003,1002"));
    // The column takes no null: an empty list is an empty text.
    QVERIFY(!MatchOrder::textOf({}).isNull());
    QCOMPARE(MatchOrder::textOf({}), QString(""));
    const QList<int> problems{5, 1, 1000000};
    QCOMPARE(MatchOrder(MatchOrder::textOf(problems)).problems(), problems);
}

QTEST_APPLESS_MAIN(TestMatchOrder)
#include "tst_matchorder.moc"
