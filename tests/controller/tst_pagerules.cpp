/*
 * Table-driven checks of PageRules' helpers, which need no running server. The rules covered are
 * how a client address is turned into the stored text, byte-exact administrator matching against
 * the global adminName, decoding bytes that stops at a zero byte, and result-code names and
 * colours at and beyond the table's edges. Each `_data` function supplies rows, and its paired
 * slot fetches them and compares.
 */
#include <QHostAddress>
#include <QtTest>

#include "judgevalues.h"
#include "pagerules.h"

// The small rules every page applies to names, addresses and result codes.
class TestPageRules : public QObject
{
    Q_OBJECT

private slots:
    void clientAddress_data();
    void clientAddress();
    void administratorTest_data();
    void administratorTest();
    void textEndsAtZeroByte();
    void resultTextsOutsideTheTable_data();
    void resultTextsOutsideTheTable();
};

void TestPageRules::clientAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("stored");
    QTest::newRow("IPv4 through a dual-stack socket") << "::ffff:10.1.2.3"
                                                      << "10.1.2.3";
    QTest::newRow("IPv4 loopback, mapped") << "::ffff:127.0.0.1"
                                           << "127.0.0.1";
    QTest::newRow("plain IPv4") << "192.168.7.20"
                                << "192.168.7.20";
    QTest::newRow("IPv6 loopback") << "::1"
                                   << "::1";
    QTest::newRow("IPv6") << "2001:db8::17"
                          << "2001:db8::17";
}

void TestPageRules::clientAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, stored);
    QCOMPARE(PageRules::clientAddress(QHostAddress(address)), stored);
}

void TestPageRules::administratorTest_data()
{
    QTest::addColumn<QByteArray>("admin");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<bool>("isAdmin");
    // The rows show that matching is byte for byte: a different letter case or a trailing blank
    // fails, and an empty user never matches.
    QTest::newRow("same bytes") << QByteArray("Tavrenok") << QByteArray("Tavrenok") << true;
    QTest::newRow("letter case") << QByteArray("Tavrenok") << QByteArray("tavrenok") << false;
    QTest::newRow("trailing blank") << QByteArray("Tavrenok") << QByteArray("Tavrenok ") << false;
    QTest::newRow("not logged in") << QByteArray("Tavrenok") << QByteArray() << false;
    QTest::newRow("non-ASCII") << QString("管理员").toUtf8() << QString("管理员").toUtf8() << true;
    // The explicit length 7 keeps the zero byte and the "x", so the user is longer than "admin"
    // and must not match it.
    QTest::newRow("bytes after a zero byte")
        << QByteArray("admin") << QByteArray("admin\0x", 7) << false;
    // An empty administrator setting makes nobody the administrator.
    QTest::newRow("empty setting") << QByteArray() << QByteArray() << false;
}

void TestPageRules::administratorTest()
{
    QFETCH(QByteArray, admin);
    QFETCH(QByteArray, user);
    QFETCH(bool, isAdmin);
    // The restore runs before QCOMPARE because QCOMPARE returns from the slot on failure.
    // Restoring after it would leave the altered global in place for later rows and tests.
    const QByteArray saved = adminName;
    adminName = admin;
    const bool result = PageRules::isAdministrator(user);
    adminName = saved;
    QCOMPARE(result, isAdmin);
}

void TestPageRules::textEndsAtZeroByte()
{
    // The explicit length 5 keeps the zero byte inside "ab\0cd", and decoding stops there, giving
    // "ab". Empty input gives a null QString.
    QCOMPARE(PageRules::textFromBytes(QByteArray("ab\0cd", 5)), QString("ab"));
    QCOMPARE(PageRules::textFromBytes(QString("张三").toUtf8()), QString("张三"));
    QCOMPARE(PageRules::textFromBytes(QByteArray()), QString());
}

void TestPageRules::resultTextsOutsideTheTable_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("color");
    // Codes 0, 14 and 15 are inside the table. Codes 16, -1 and 1000000 fall outside it and must
    // give an empty name and colour.
    QTest::newRow("0") << 0 << "等待测评"
                       << "#909090";
    QTest::newRow("14") << 14 << "数据错误"
                        << "#909090";
    QTest::newRow("15") << 15 << "不符要求"
                        << "cyan4";
    QTest::newRow("16") << 16 << ""
                        << "";
    QTest::newRow("-1") << -1 << ""
                        << "";
    QTest::newRow("huge") << 1000000 << ""
                          << "";
}

void TestPageRules::resultTextsOutsideTheTable()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    QFETCH(QString, color);
    QCOMPARE(PageRules::resultName(code), name);
    QCOMPARE(PageRules::resultColor(code), color);
}

QTEST_GUILESS_MAIN(TestPageRules)
#include "tst_pagerules.moc"
