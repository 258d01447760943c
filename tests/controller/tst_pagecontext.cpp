#include <QHostAddress>
#include <QtTest>

#include "pagecontext.h"

// The request-side rules of the page context that need no server: how a
// client's address is stored, and how text a visitor sent is made safe to
// place into a template. The rest is exercised through real requests by
// the page suites.
class TestPageContext : public QObject
{
    Q_OBJECT

private slots:
    void clientAddress_data();
    void clientAddress();
    void visitorText_data();
    void visitorText();
};

void TestPageContext::clientAddress_data()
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

void TestPageContext::clientAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, stored);
    QCOMPARE(PageContext::storedAddress(QHostAddress(address)), stored);
}

void TestPageContext::visitorText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("safe");
    QTest::newRow("plain") << "page 2"
                           << "page 2";
    QTest::newRow("a variable") << "{UserName}"
                                << "&#123;UserName&#125;";
    QTest::newRow("a block") << "{if IsAdmin}x{end IsAdmin}"
                             << "&#123;if IsAdmin&#125;x&#123;end IsAdmin&#125;";
    QTest::newRow("lone braces") << "}{"
                                 << "&#125;&#123;";
    QTest::newRow("other text untouched") << "a&lt;b 张三"
                                          << "a&lt;b 张三";
}

void TestPageContext::visitorText()
{
    QFETCH(QString, text);
    QFETCH(QString, safe);
    QCOMPARE(PageContext::visitorText(text), safe);
}

QTEST_GUILESS_MAIN(TestPageContext)
#include "tst_pagecontext.moc"
