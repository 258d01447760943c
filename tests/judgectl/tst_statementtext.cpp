/*
 * Unit-tests the statement converters directly, with no database and no program run:
 * Markdown::toHtml, StatementHtml::toText and inlineImages, splitStatementHtml, convertLatex and
 * partOfHeading. Each data-driven test pairs an input with fragments that must or must not appear,
 * or with the exact expected output. In every converter, formulas are expected to come out as TeX
 * between dollar signs, with only HTML escaping applied.
 */
#include "htmlfragment.h"
#include "latexstatement.h"
#include "markdown.h"
#include "markdownfootnotes.h"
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
    void latexConversion_data();
    void latexConversion();
    void latexParts();
    void footnotes_data();
    void footnotes();
    void otherLanguagesHeadings_data();
    void otherLanguagesHeadings();
};

void TestStatementText::formulasSurviveMarkdown_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QStringList>("contains");
    QTest::addColumn<QStringList>("lacks");
    // Inside a formula, < is escaped as text and never opens a tag.
    QTest::newRow("less-than") << "If $a<b$ then." << QStringList{"<p>If $a&lt;b$ then.</p>"}
                               << QStringList{"<b"};
    // Underscores and stars inside formulas must not become emphasis.
    QTest::newRow("subscripts are no emphasis")
        << "$x_1 + y_1$ and $x_2$" << QStringList{"$x_1 + y_1$ and $x_2$"} << QStringList{"<em>"};
    QTest::newRow("stars are no emphasis")
        << "$a*b*c$" << QStringList{"$a*b*c$"} << QStringList{"<em>"};
    QTest::newRow("display") << "$$\\frac{a}{b} > 1$$" << QStringList{"$$\\frac{a}{b} &gt; 1$$"}
                             << QStringList();
    QTest::newRow("backslashes kept") << "$\\{x\\}$" << QStringList{"$\\{x\\}$"} << QStringList();
    // An escaped dollar becomes a plain one.
    QTest::newRow("escaped dollar") << "costs \\$5" << QStringList{"costs $5"} << QStringList();
    // Two lone dollars with prose between them come out as written, and no internal placeholder
    // leaks.
    QTest::newRow("prices") << "pay $5 and $6 now" << QStringList{"pay $5 and $6 now"}
                            << QStringList{"MathSpan"};
    // Dollars inside code spans and fences stay code.
    QTest::newRow("code span") << "`$a_b$` and `x`" << QStringList{"<code>$a_b$</code>"}
                               << QStringList{"MathSpan"};
    QTest::newRow("fenced code") << "```\n$a*b$ <x>\n```\n"
                                 << QStringList{"$a*b$ &lt;x&gt;"} << QStringList{"MathSpan"};
    // A formula does not span a blank line; each paragraph keeps its lone dollar.
    QTest::newRow("no formula across paragraphs")
        << "$a\n\nb$" << QStringList{"<p>$a</p>", "<p>b$</p>"} << QStringList();
    // Text that looks like an internal placeholder is left as it is, while the real formula beside
    // it is restored.
    QTest::newRow("the placeholder's own text")
        << "MathSpan0Z and $a_1$" << QStringList{"MathSpan0Z and $a_1$"} << QStringList{"<em>"};
    // Table cells keep their formulas.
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
    // Runs of white space collapse to one space; paragraphs are separated by a blank line.
    QTest::newRow("paragraphs") << "<p>one\n  two</p>\n<p>three</p>"
                                << "one two\n\nthree" << 0;
    QTest::newRow("line breaks") << "a<br>b<br/>c"
                                 << "a\nb\nc" << 0;
    // List items become lines starting with a dash, and their markup is dropped.
    QTest::newRow("list") << "<p>Either</p><ul><li>x</li><li><b>y</b></li></ul>"
                          << "Either\n\n- x\n- y" << 0;
    QTest::newRow("preformatted") << "<pre>  a\n    b</pre>"
                                  << "  a\n    b" << 0;
    QTest::newRow("entities") << "a &lt; b &amp;&amp; c&gt;d"
                              << "a < b && c>d" << 0;
    // Cells are joined by tabs, rows by newlines.
    QTest::newRow("table")
        << "<table><tr><td>1</td><td>2</td></tr><tr><td>3</td><td>4</td></tr></table>"
        << "1\t2\n3\t4" << 0;
    // An image is replaced by its alt text and counted.
    QTest::newRow("image") << "<p>See <img src=\"x.png\" alt=\"the grid\"> here</p>"
                           << "See the grid here" << 1;
    QTest::newRow("script left out") << "<p>a</p><script>alert(1)</script>"
                                     << "a" << 0;
    QTest::newRow("plain text") << "just words"
                                << "just words" << 0;
    // &nbsp; decodes to U+00A0, not to a plain space.
    QTest::newRow("chinese") << "<p>两个整数&nbsp;a</p>"
                             << "两个整数\u00a0a" << 0;
}

void TestStatementText::htmlToText()
{
    QFETCH(QString, html);
    QFETCH(QString, text);
    QFETCH(int, images);
    // Starts at -1, so the check also proves toText wrote the image count.
    int found = -1;
    QCOMPARE(StatementHtml::toText(html, &found), text);
    QCOMPARE(found, images);
}

void TestStatementText::headingsCutTheStatement()
{
    StatementSections sections;
    QString error;
    // Part headings at levels 1 and 2 open a new part and are dropped. Limits opens no part, so it
    // stays inside the input with its text; the heading ending in a full-width colon opens the
    // output.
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
    // Clearing the URI keeps the image as it is.
    const auto keep = [](const QString&, QString* uri, QString*) {
        uri->clear();
        return true;
    };
    QString result;
    QString error;
    QVERIFY(StatementHtml::inlineImages(untouched, keep, &result, &error));
    QCOMPARE(result, untouched); // byte for byte: nothing was reserialised
    // Setting the URI replaces the src, and the single-quoted attribute comes out double-quoted.
    const auto inlineAll = [](const QString& src, QString* uri, QString*) {
        *uri = QStringLiteral("data:image/png;base64,") + src;
        return true;
    };
    QVERIFY(StatementHtml::inlineImages(
        QStringLiteral("<p>a <img src=\"one\"> b</p><img src='two'>"), inlineAll, &result, &error));
    QCOMPARE(result, QStringLiteral("<p>a <img src=\"data:image/png;base64,one\"> b</p>"
                                    "<img src=\"data:image/png;base64,two\">"));
    // Returning false stops the rewrite and passes the reason out as the error.
    const auto refuse = [](const QString& src, QString*, QString* why) {
        *why = QStringLiteral("no ") + src;
        return false;
    };
    QVERIFY(!StatementHtml::inlineImages(QStringLiteral("<img src=\"gone\">"), refuse, &result,
                                         &error));
    QCOMPARE(error, QStringLiteral("no gone"));
}

void TestStatementText::latexConversion_data()
{
    QTest::addColumn<QString>("tex");
    QTest::addColumn<QString>("html");       // the description exactly
    QTest::addColumn<QStringList>("missed"); // what is reported as not converted
    // Single newlines join lines with a space; a run of blank lines makes one paragraph break.
    QTest::newRow("paragraphs") << "one\ntwo\n\n\nthree"
                                << "<p>one two</p>\n<p>three</p>\n"
                                << QStringList();
    // ~ becomes a no-break space; a lone closing ' is left as it is.
    QTest::newRow("quotes and dashes")
        << "``a'' `b' 1--2 x---y a~b"
        << "<p>\u201ca\u201d \u2018b' 1\u20132 x\u2014y a\u00a0b</p>\n"
        << QStringList();
    // \( \) becomes single dollars and \[ \] double dollars.
    QTest::newRow("inline formulas") << "$a<b$ and \\(c_1\\) and \\[d\\]"
                                     << "<p>$a&lt;b$ and $c_1$ and $$d$$</p>\n"
                                     << QStringList();
    QTest::newRow("escaped dollar inside a formula") << "$x = \\$5$"
                                                     << "<p>$x = \\$5$</p>\n"
                                                     << QStringList();
    // equation* keeps only its body between $$, while align* keeps its whole environment; & is
    // escaped in both.
    QTest::newRow("display environments")
        << "\\begin{equation*}x^2\\end{equation*}\\begin{align*}a&=b\\\\c&=d\\end{align*}"
        << "<p>$$x^2$$$$\\begin{align*}a&amp;=b\\\\c&amp;=d\\end{align*}$$</p>\n"
        << QStringList();
    QTest::newRow("an unclosed formula is text") << "costs $5"
                                                 << "<p>costs $5</p>\n"
                                                 << QStringList();
    QTest::newRow("nested lists")
        << "\\begin{enumerate}\\item a\\begin{itemize}\\item b\\end{itemize}\\item c\\end{enumerate}"
        << "<ol><li>a <ul><li>b</li></ul></li><li>c</li></ol>\n"
        << QStringList();
    QTest::newRow("description list") << "\\begin{description}\\item[Fast] yes\\end{description}"
                                      << "<ul><li><b>Fast</b> yes</li></ul>\n"
                                      << QStringList();
    QTest::newRow("accents") << "\\\"o \\'{e} \\r{a} \\aa{}"
                             << "<p>\u00f6 \u00e9 \u00e5 \u00e5</p>\n"
                             << QStringList();
    QTest::newRow("other heading") << "a\\subsection*{Limits}b"
                                   << "<p>a</p>\n<h3>Limits</h3>\n<p>b</p>\n"
                                   << QStringList();
    QTest::newRow("table")
        << "\\begin{tabular}{|l|r|}\\hline $x$ & 1 \\\\ y & 2\\end{tabular}"
        << "<table><tr><td>$x$</td><td>1</td></tr><tr><td>y</td><td>2</td></tr></table>\n"
        << QStringList();
    QTest::newRow("verbatim") << "\\begin{verbatim}\na < b\n\\end{verbatim}"
                              << "<pre>a &lt; b\n</pre>\n"
                              << QStringList();
    QTest::newRow("links") << "\\url{https://x.org/?a&b} \\href{https://y.org}{here}"
                           << "<p><a href=\"https://x.org/?a&amp;b\">https://x.org/?a&amp;b</a> "
                              "<a href=\"https://y.org\">here</a></p>\n"
                           << QStringList();
    // The arguments' text is kept while brackets and braces are dropped; the command is reported
    // once, though used twice.
    QTest::newRow("unknown command keeps its text")
        << "\\frobnicate[3]{kept} and \\frobnicate{again}"
        << "<p>3kept and again</p>\n"
        << QStringList{"\\frobnicate"};
    QTest::newRow("unknown environment keeps its text")
        << "\\begin{wrapfigure}{r}x\\end{wrapfigure}"
        << "<p>rx</p>\n"
        << QStringList{"\\begin{wrapfigure}"};
    // An environment that is never closed is reported, and its content is kept as a paragraph.
    QTest::newRow("unclosed environment") << "\\begin{itemize}\\item a"
                                          << "<p>a</p>\n"
                                          << QStringList{"\\begin{itemize}"};
    // With no file for the name, only the caption remains and the image is reported.
    QTest::newRow("missing image") << "\\illustration{.3}{nowhere}{Seen}"
                                   << "<p>Seen</p>\n"
                                   << QStringList{"the image \"nowhere\""};
    // Options are dropped; the file name from the lookup becomes the src, with an empty alt.
    QTest::newRow("image") << "see \\includegraphics[width=3cm]{pic} here"
                           << "<p>see <img src=\"pic.png\" alt=\"\"> here</p>\n"
                           << QStringList();
    QTest::newRow("layout only") << "\\noindent\\medskip x\\vspace{1em}y\\label{z}"
                                 << "<p>xy</p>\n"
                                 << QStringList();
    QTest::newRow("markup is escaped") << "a <b> & c"
                                       << "<p>a &lt;b&gt; &amp; c</p>\n"
                                       << QStringList();
}

void TestStatementText::latexConversion()
{
    QFETCH(QString, tex);
    QFETCH(QString, html);
    QFETCH(QStringList, missed);
    // Only the name pic resolves; any other name gives an empty string, which counts as missing.
    const auto images = [](const QString& name) {
        return name == QLatin1String("pic") ? QStringLiteral("pic.png") : QString();
    };
    const LatexStatement statement = convertLatex(tex, images);
    QCOMPARE(statement.description, html);
    QCOMPARE(statement.unconverted, missed);
}

void TestStatementText::latexParts()
{
    // The problem environment's first argument is the title. \InputFile and \OutputFile cut the
    // parts, \Examples adds nothing, and a Notes section becomes the hint.
    const LatexStatement statement = convertLatex(
        QStringLiteral("\\begin{problem}{Old Style}{stdin}{stdout}{1 second}\n"
                       "Story.\\footnote{First.}\n\\InputFile\nNumbers.\\footnote{Second.}\n"
                       "\\OutputFile\nOne.\n\\Examples\n\\section*{Notes}\nNone.\n\\end{problem}"),
        LatexImageLookup());
    QCOMPARE(statement.title, QStringLiteral("Old Style"));
    QCOMPARE(statement.description,
             QStringLiteral("<p>Story.<sup>1</sup></p>\n<ol class=\"footnotes\" start=\"1\">"
                            "<li>First.</li></ol>\n"));
    // Footnote numbers carry on across parts, so the input's list starts at 2.
    QCOMPARE(statement.input,
             QStringLiteral("<p>Numbers.<sup>2</sup></p>\n<ol class=\"footnotes\" start=\"2\">"
                            "<li>Second.</li></ol>\n"));
    QCOMPARE(statement.output, QStringLiteral("<p>One.</p>\n"));
    QCOMPARE(statement.hint, QStringLiteral("<p>None.</p>\n"));
    QVERIFY(statement.unconverted.isEmpty());
}

void TestStatementText::footnotes_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QStringList>("contains");
    QTest::addColumn<QStringList>("lacks");
    // Numbers follow the order of first reference, so x is 1 though y is defined first. An
    // indented line continues a note, and each section's notes close before the next heading.
    QTest::newRow("in its own section")
        << "A[^x] b.\n\n## Input\n\nC[^y].\n\n[^y]: Why.\n[^x]: Ex\n    continued."
        << QStringList{"A<sup class=\"footnote-ref\"><a href=\"#fn-1\" id=\"fnref-1\">1</a>",
                       "<li><span id=\"fn-1\"></span>Ex continued.",
                       "<ol start=\"2\">\n<li><span id=\"fn-2\"></span>Why.",
                       "</div>\n<h2>Input</h2>"}
        << QStringList{"[^", "^1"};
    // A note that nothing refers to is still listed.
    QTest::newRow("nothing refers to it")
        << "Text.\n\n[^lonely]: Alone." << QStringList{"<li><span id=\"fn-1\"></span>Alone."}
        << QStringList{"[^"};
    // A reference with no definition stays literal text.
    QTest::newRow("undefined reference stays")
        << "See [^none]." << QStringList{"See [^none]."} << QStringList{"<sup"};
    // Inside a fence the definition line is code; the real definition outside serves x[^a].
    QTest::newRow("code is left alone")
        << "```\n[^a]: not a note\n```\nx[^a]\n\n[^a]: A note."
        << QStringList{"[^a]: not a note", "x<sup"} << QStringList();
}

void TestStatementText::footnotes()
{
    QFETCH(QString, markdown);
    QFETCH(QStringList, contains);
    QFETCH(QStringList, lacks);
    QString html;
    QVERIFY(Markdown::toHtml(markdown, &html));
    for (const QString& part : contains)
        QVERIFY2(html.contains(part), qPrintable(part + QLatin1String("\nin\n") + html));
    for (const QString& part : lacks)
        QVERIFY2(!html.contains(part), qPrintable(part + QLatin1String("\nin\n") + html));
}

void TestStatementText::otherLanguagesHeadings_data()
{
    QTest::addColumn<QString>("heading");
    QTest::addColumn<int>("part");
    // Headings in several languages map to the same parts, and a trailing colon is allowed.
    QTest::newRow("Swedish input") << "Indata" << int(StatementPart::Input);
    QTest::newRow("Swedish output") << "Utdata" << int(StatementPart::Output);
    QTest::newRow("German input") << "Eingabe" << int(StatementPart::Input);
    QTest::newRow("Spanish output") << "Salida:" << int(StatementPart::Output);
    QTest::newRow("Chinese hint") << "提示" << int(StatementPart::Hint);
    QTest::newRow("English notes") << "Notes" << int(StatementPart::Hint);
    // -1 stands for no part.
    QTest::newRow("any other") << "Sample Explanation" << -1;
}

void TestStatementText::otherLanguagesHeadings()
{
    QFETCH(QString, heading);
    QFETCH(int, part);
    const std::optional<StatementPart> found = partOfHeading(heading);
    // An empty optional becomes -1 so it compares with the data column.
    QCOMPARE(found ? int(*found) : -1, part);
}

QTEST_GUILESS_MAIN(TestStatementText)
#include "tst_statementtext.moc"
