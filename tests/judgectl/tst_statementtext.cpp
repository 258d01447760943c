#include "htmlfragment.h"
#include "markdown.h"
#include "statementsections.h"

#include <QtTest>

// The statement converters on their own: formulas through Markdown, HTML
// to the text the page shows, and the cut at a statement's headings.
class TestStatementText : public QObject
{
    Q_OBJECT

private slots:
    void formulasSurviveMarkdown_data();
    void formulasSurviveMarkdown();
    void htmlToText_data();
    void htmlToText();
    void headingsCutTheStatement();
    void imagesAreRewrittenOnlyWhenNeeded();
};

void TestStatementText::formulasSurviveMarkdown_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QStringList>("contains");
    QTest::addColumn<QStringList>("lacks");
    QTest::newRow("less-than") << "If $a<b$ then." << QStringList{"<p>If $a&lt;b$ then.</p>"}
                               << QStringList{"<b"};
    QTest::newRow("subscripts are no emphasis")
        << "$x_1 + y_1$ and $x_2$" << QStringList{"$x_1 + y_1$ and $x_2$"} << QStringList{"<em>"};
    QTest::newRow("stars are no emphasis")
        << "$a*b*c$" << QStringList{"$a*b*c$"} << QStringList{"<em>"};
    QTest::newRow("display") << "$$\\frac{a}{b} > 1$$" << QStringList{"$$\\frac{a}{b} &gt; 1$$"}
                             << QStringList();
    QTest::newRow("backslashes kept") << "$\\{x\\}$" << QStringList{"$\\{x\\}$"} << QStringList();
    QTest::newRow("escaped dollar") << "costs \\$5" << QStringList{"costs $5"} << QStringList();
    QTest::newRow("prices") << "pay $5 and $6 now" << QStringList{"pay $5 and $6 now"}
                            << QStringList{"MathSpan"};
    QTest::newRow("code span") << "`$a_b$` and `x`" << QStringList{"<code>$a_b$</code>"}
                               << QStringList{"MathSpan"};
    QTest::newRow("fenced code") << "```\n$a*b$ <x>\n```\n"
                                 << QStringList{"$a*b$ &lt;x&gt;"} << QStringList{"MathSpan"};
    QTest::newRow("no formula across paragraphs")
        << "$a\n\nb$" << QStringList{"<p>$a</p>", "<p>b$</p>"} << QStringList();
    QTest::newRow("the placeholder's own text")
        << "MathSpan0Z and $a_1$" << QStringList{"MathSpan0Z and $a_1$"} << QStringList{"<em>"};
    QTest::newRow("tables") << "|a|b|\n|---|---|\n|$x_1$|2|"
                            << QStringList{"<table>", "<td>$x_1$</td>"} << QStringList();
    QTest::newRow("raw html kept") << "<span class=\"note\">n</span>"
                                   << QStringList{"<span class=\"note\">n</span>"} << QStringList();
}

void TestStatementText::formulasSurviveMarkdown()
{
    QFETCH(QString, markdown);
    QFETCH(QStringList, contains);
    QFETCH(QStringList, lacks);
    QString html;
    QVERIFY(Markdown::toHtml(markdown, &html));
    for (const QString& part : contains)
        QVERIFY2(html.contains(part), qPrintable(html));
    for (const QString& part : lacks)
        QVERIFY2(!html.contains(part), qPrintable(html));
}

void TestStatementText::htmlToText_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("images");
    QTest::newRow("paragraphs") << "<p>one\n  two</p>\n<p>three</p>"
                                << "one two\n\nthree" << 0;
    QTest::newRow("line breaks") << "a<br>b<br/>c"
                                 << "a\nb\nc" << 0;
    QTest::newRow("list") << "<p>Either</p><ul><li>x</li><li><b>y</b></li></ul>"
                          << "Either\n\n- x\n- y" << 0;
    QTest::newRow("preformatted") << "<pre>  a\n    b</pre>"
                                  << "  a\n    b" << 0;
    QTest::newRow("entities") << "a &lt; b &amp;&amp; c&gt;d"
                              << "a < b && c>d" << 0;
    QTest::newRow("table")
        << "<table><tr><td>1</td><td>2</td></tr><tr><td>3</td><td>4</td></tr></table>"
        << "1\t2\n3\t4" << 0;
    QTest::newRow("image") << "<p>See <img src=\"x.png\" alt=\"the grid\"> here</p>"
                           << "See the grid here" << 1;
    QTest::newRow("script left out") << "<p>a</p><script>alert(1)</script>"
                                     << "a" << 0;
    QTest::newRow("plain text") << "just words"
                                << "just words" << 0;
    QTest::newRow("chinese") << "<p>两个整数&nbsp;a</p>"
                             << "两个整数\u00a0a" << 0;
}

void TestStatementText::htmlToText()
{
    QFETCH(QString, html);
    QFETCH(QString, text);
    QFETCH(int, images);
    int found = -1;
    QCOMPARE(StatementHtml::toText(html, &found), text);
    QCOMPARE(found, images);
}

void TestStatementText::headingsCutTheStatement()
{
    StatementSections sections;
    QString error;
    QVERIFY(
        splitStatementHtml(QStringLiteral("<p>story</p><h2>Input</h2><p>numbers</p><h3>Limits</h3>"
                                          "<p>small</p><h2>输出格式：</h2><p>one</p><h1>Notes</h1>"
                                          "<p>none</p>"),
                           &sections, &error));
    QCOMPARE(sections.description, QStringLiteral("<p>story</p>"));
    QCOMPARE(sections.input, QStringLiteral("<p>numbers</p><h3>Limits</h3><p>small</p>"));
    QCOMPARE(sections.output, QStringLiteral("<p>one</p>"));
    QCOMPARE(sections.hint, QStringLiteral("<p>none</p>"));
}

void TestStatementText::imagesAreRewrittenOnlyWhenNeeded()
{
    const QString untouched =
        QStringLiteral("<p>x<br>  <img src=\"http://example.org/a.png\"></p>");
    const auto keep = [](const QString&, QString* uri, QString*) {
        uri->clear();
        return true;
    };
    QString result;
    QString error;
    QVERIFY(StatementHtml::inlineImages(untouched, keep, &result, &error));
    QCOMPARE(result, untouched); // byte for byte: nothing was reserialised
    const auto inlineAll = [](const QString& src, QString* uri, QString*) {
        *uri = QStringLiteral("data:image/png;base64,") + src;
        return true;
    };
    QVERIFY(StatementHtml::inlineImages(
        QStringLiteral("<p>a <img src=\"one\"> b</p><img src='two'>"), inlineAll, &result, &error));
    QCOMPARE(result, QStringLiteral("<p>a <img src=\"data:image/png;base64,one\"> b</p>"
                                    "<img src=\"data:image/png;base64,two\">"));
    const auto refuse = [](const QString& src, QString*, QString* why) {
        *why = QStringLiteral("no ") + src;
        return false;
    };
    QVERIFY(!StatementHtml::inlineImages(QStringLiteral("<img src=\"gone\">"), refuse, &result,
                                         &error));
    QCOMPARE(error, QStringLiteral("no gone"));
}

QTEST_GUILESS_MAIN(TestStatementText)
#include "tst_statementtext.moc"
