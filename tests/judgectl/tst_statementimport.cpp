/*
 * Imports problem packages with the judgectl problem import command, each test into its own fresh
 * database, and reads back the stored problem rows and samples. problem() and samples() are thin
 * readers over JudgectlHarness::query, with problem columns addressed by the JudgeSchema
 * enumerators; import() puts the command words before the given arguments. The kattis-languages
 * fixture holds an English LaTeX statement and a Swedish Markdown statement, and the tests pick
 * between them with --language.
 */
#include "judgectlharness.h"
#include "judgeschema.h"

#include <QtTest>

using namespace JudgeSchema;

// Statements as the problem page gets them, through the real program:
// the language chosen among a package's statements, a LaTeX-only
// statement converted, Markdown footnotes and Swedish headings, formulas a
// site rendered before exporting, and every sample stored in order.
class TestStatementImport : public QObject
{
    Q_OBJECT

private slots:
    void languageOfTheStatement_data();
    void languageOfTheStatement();
    void latexStatementIsConverted();
    void swedishMarkdownWithFootnote();
    void renderedFormulasKeepOneFormula();
    void everySampleIsStored();

private:
    // The first row of select * for that id, or an empty list when no such problem exists.
    static QVariantList problem(const JudgectlHarness& harness, int id);
    // Each sample as position, input and output strings in position order; empty when the problem
    // has none.
    static QList<QStringList> samples(const JudgectlHarness& harness, int id);
    // Runs problem import with the given packages and options and returns exit code and output.
    static CommandResult import(const JudgectlHarness& harness, const QStringList& arguments);
};

QVariantList TestStatementImport::problem(const JudgectlHarness& harness, int id)
{
    return harness.query(QStringLiteral("select * from problem where id=?"), {id}).value(0);
}

QList<QStringList> TestStatementImport::samples(const JudgectlHarness& harness, int id)
{
    QList<QStringList> rows;
    for (const QVariantList& row :
         harness.query(QStringLiteral("select position, input, output from problem_samples"
                                      " where problem=? order by position"),
                       {id}))
        rows.append({row.at(0).toString(), row.at(1).toString(), row.at(2).toString()});
    return rows;
}

CommandResult TestStatementImport::import(const JudgectlHarness& harness,
                                          const QStringList& arguments)
{
    return harness.run(QStringList{QStringLiteral("problem"), QStringLiteral("import")}
                       + arguments);
}

void TestStatementImport::languageOfTheStatement_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("descriptionStart");
    QTest::addColumn<QString>("warning");
    // English LaTeX wins over Swedish Markdown: the language comes first.
    QTest::newRow("default") << QStringList() << "Odd Echo"
                             << "<p>You shout $N$ words"
                             << "";
    QTest::newRow("asked for") << QStringList{"--language", "sv"} << "Udda eko"
                               << "<p>Du ropar $N$ ord"
                               << "";
    QTest::newRow("asked in capitals") << QStringList{"--language", "SV"} << "Udda eko"
                                       << "<p>Du ropar $N$ ord"
                                       << "";
    // An unknown language is no error: the default statement is imported with exit 0 and a
    // warning.
    QTest::newRow("missing language") << QStringList{"--language", "de"} << "Odd Echo"
                                      << "<p>You shout $N$ words"
                                      << "no statement in the language \"de\"";
}

void TestStatementImport::languageOfTheStatement()
{
    QFETCH(QStringList, options);
    QFETCH(QString, title);
    QFETCH(QString, descriptionStart);
    QFETCH(QString, warning);
    // A fresh harness for each data row, so the import always takes id 1001.
    JudgectlHarness harness;
    QVERIFY(harness.init());
    const CommandResult result =
        import(harness,
               QStringList{JudgectlHarness::fixture(QStringLiteral("kattis-languages"))} + options);
    QCOMPARE(result.exitCode, 0);
    const QVariantList row = problem(harness, 1001);
    QCOMPARE(row.value(ProblemTitle).toString(), title);
    QVERIFY2(row.value(ProblemDesc).toString().startsWith(descriptionStart),
             qPrintable(row.value(ProblemDesc).toString()));
    // Rows without a warning make no claim about standard error.
    if (!warning.isEmpty())
        QVERIFY2(result.err.contains(warning), qPrintable(result.err));
}

void TestStatementImport::latexStatementIsConverted()
{
    JudgectlHarness harness;
    QVERIFY(harness.init());
    const CommandResult result =
        import(harness, {JudgectlHarness::fixture(QStringLiteral("kattis-languages"))});
    QCOMPARE(result.exitCode, 0);
    const QVariantList row = problem(harness, 1001);
    const QString description = row.value(ProblemDesc).toString();
    // Fragments that must appear: formulas left as TeX, typography turned into characters, the
    // footnote moved into a numbered list, the illustration inlined as a PNG data URI with its
    // caption, and an escaped dollar wrapped in a span.
    const QStringList expected = {
        "where $1 \\le N \\le 10$", // formulas stay TeX for the renderer
        "\u201cpicky\u201d",        // ``…'' quotes
        "<em>odd</em>",
        "\u2026) \u2014 and",                  // \ldots and ---
        "<strong>twice</strong>.<sup>1</sup>", // the footnote mark
        "<ol class=\"footnotes\" start=\"1\"><li>Caves have no manners.</li></ol>",
        "<figure class=\"illustration\"><img src=\"data:image/png;base64,",
        "<figcaption>A cave that echoes</figcaption>",
        "<ul><li>repeat an <code>even</code> word;</li><li>forget a word.</li></ul>",
        "<ol><li>listen;</li><li>echo, with $$S(n) = \\sum_{i=1}^{n} i$$ delays.</li></ol>",
        "Some text that stays.",
        "<span class=\"dollar\">$</span>5",
    };
    for (const QString& part : expected)
        QVERIFY2(description.contains(part),
                 qPrintable(part + QLatin1String("\nin\n") + description));
    // No LaTeX source may survive, comments marked with % included.
    for (const char* gone : {"\\emph", "``", "\\begin", "\\section", "%", "\\illustration"})
        QVERIFY2(!description.contains(QLatin1String(gone)), gone);
    // The input and output sections are cut out of the description into their own columns.
    QCOMPARE(row.value(ProblemInput).toString(),
             QStringLiteral("The first line holds $N$; then $N$ lines with one word each."));
    QCOMPARE(row.value(ProblemOutput).toString(),
             QStringLiteral("The echoed words, one per line, each of them twice."));
    // What was not converted is named, and only that.
    QVERIFY2(result.err.contains(QStringLiteral("problem.en.tex: not converted from LaTeX (their "
                                                "text is kept as written): \\blinkenlights")),
             qPrintable(result.err));
}

void TestStatementImport::swedishMarkdownWithFootnote()
{
    JudgectlHarness harness;
    QVERIFY(harness.init());
    const CommandResult result =
        import(harness, {JudgectlHarness::fixture(QStringLiteral("kattis-languages")),
                         QStringLiteral("--language"), QStringLiteral("sv")});
    QCOMPARE(result.exitCode, 0);
    const QVariantList row = problem(harness, 1001);
    const QString description = row.value(ProblemDesc).toString();
    // The Markdown path marks a footnote with a linked sup, unlike the plain sup number from
    // LaTeX.
    QVERIFY2(
        description.contains(QStringLiteral(
            "grotta.<sup class=\"footnote-ref\"><a href=\"#fn-1\" id=\"fnref-1\">1</a></sup>")),
        qPrintable(description));
    QVERIFY2(description.contains(QStringLiteral("Grottor har inget hyfs.")),
             qPrintable(description));
    // No trace of the footnote syntax remains.
    QVERIFY(!description.contains(QStringLiteral("[^1]")));
    QVERIFY(!description.contains(QStringLiteral("^1")));
    // "Indata" and "Utdata" open the input and output parts.
    QCOMPARE(row.value(ProblemInput).toString(),
             QStringLiteral("Första raden innehåller $N$, där $1 \\le N \\le 10$."));
    QCOMPARE(row.value(ProblemOutput).toString(), QStringLiteral("Ekot, ett ord per rad."));
    // The heading goes with the cut and is not left in the description.
    QVERIFY(!description.contains(QStringLiteral("Indata")));
}

void TestStatementImport::renderedFormulasKeepOneFormula()
{
    JudgectlHarness harness;
    QVERIFY(harness.init());
    const CommandResult result =
        import(harness, {JudgectlHarness::fixture(QStringLiteral("fps/rendered-formulas.xml"))});
    QCOMPARE(result.exitCode, 0);
    const QVariantList row = problem(harness, 1001);
    const QString description = row.value(ProblemDesc).toString();
    // Each TeX formula appears exactly once, with no second copy in rendered form.
    const QStringList once = {"$A_i, B_i$", "$100\\%$", "$$S = \\sum_{i=1}^{n} A_i$$", "$x^2$",
                              "$y$"};
    for (const QString& formula : once)
        QVERIFY2(description.count(formula) == 1,
                 qPrintable(formula + QLatin1String("\nin\n") + description));
    // Every trace of the rendering is gone, whether markup or its flattened text.
    for (const char* rendering :
         {"katex", "Ai,Bi", "100%100", "MathJax", "x²", "<math", "annotation"})
        QVERIFY2(!description.contains(QLatin1String(rendering)), rendering);
    // Without its TeX a formula keeps the text the reader saw, once.
    QVERIFY2(description.contains(QStringLiteral("无源码：z。")), qPrintable(description));
    // The one formula without its TeX is counted on standard error.
    QVERIFY2(result.err.contains(QStringLiteral("1 rendered formula(s) without their TeX")),
             qPrintable(result.err));
    // Formulas in the input part are treated the same way.
    QCOMPARE(row.value(ProblemInput).toString(), QStringLiteral("第一行 $0<n<1000$。"));
}

void TestStatementImport::everySampleIsStored()
{
    JudgectlHarness harness;
    QVERIFY(harness.init());
    // Two packages in one call take ids in order: the fps file gets 1001, the Kattis package 1002.
    QCOMPARE(import(harness, {JudgectlHarness::fixture(QStringLiteral("fps/rendered-formulas.xml")),
                              JudgectlHarness::fixture(QStringLiteral("kattis-languages"))})
                 .exitCode,
             0);
    // Positions start at 1; the entity in the sample text is stored exactly as written.
    QCOMPARE(samples(harness, 1001),
             (QList<QStringList>{{"1", "1 2", "3"}, {"2", "5 &lt;6", "11"}, {"3", "0 0", "0"}}));
    QCOMPARE(samples(harness, 1002),
             (QList<QStringList>{{"1", "3\nhello\nbig\ncave\n", "hello\nhello\ncave\ncave\n"},
                                 {"2", "1\nx&lt;y\n", "x&lt;y\nx&lt;y\n"}}));
    // The problem's own columns keep the first, for readers that know only it.
    QCOMPARE(problem(harness, 1002).value(ProblemSampleInput).toString(),
             QStringLiteral("3\nhello\nbig\ncave\n"));
    // Imported again with fewer samples, none of the old ones stays.
    QCOMPARE(import(harness,
                    {JudgectlHarness::fixture(QStringLiteral("kattis-latex")),
                     QStringLiteral("--id"), QStringLiteral("1001"), QStringLiteral("--replace")})
                 .exitCode,
             0);
    // The replacing package has no samples, and all three old ones are gone.
    QCOMPARE(samples(harness, 1001), QList<QStringList>());
    QCOMPARE(
        harness.run({QStringLiteral("problem"), QStringLiteral("remove"), QStringLiteral("1002")})
            .exitCode,
        0);
    // Removing the problem removes its samples too.
    QCOMPARE(samples(harness, 1002), QList<QStringList>());
}

QTEST_GUILESS_MAIN(TestStatementImport)
#include "tst_statementimport.moc"
