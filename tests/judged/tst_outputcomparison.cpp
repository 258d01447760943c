/*
 * Checks the two built-in output comparisons with table-driven rows. compareLines is tested on its
 * own rows, again with output and answer swapped, and once on a 200000-line input. Each
 * compareTokens row first passes its flag words through TokenOptions::parse, which must succeed,
 * before comparing. flags checks parse alone: which words it accepts, how it splits one string
 * into words, the values it stores, and that every refusal carries a message.
 */
#include "outputcomparison.h"

#include <QtTest>

using OutputComparison::Outcome;
using OutputComparison::TokenOptions;

// Outcome is a data column type, and QTest can only fetch a column whose type is registered with
// the meta-type system.
Q_DECLARE_METATYPE(OutputComparison::Outcome)

// The built-in comparisons, byte for byte: every row is one output that a
// contestant could plausibly produce against one answer.
class TestOutputComparison : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void linesAreSymmetric_data();
    void linesAreSymmetric();
    void largeOutputIsComparedInOnePass();
    void tokens_data();
    void tokens();
    void flags_data();
    void flags();
};

// The line comparison forgives trailing blanks on a line, blank or empty lines at the end, a
// missing final newline and CRLF on either side. Other white-space differences are a presentation
// error: leading spaces, doubled or tab separators, a lone CR, or an empty line inside or at the
// start. Differing text is a wrong answer.
void TestOutputComparison::lines_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<Outcome>("expected");

    const Outcome ac = Outcome::Accepted;
    const Outcome pe = Outcome::PresentationError;
    const Outcome wa = Outcome::WrongAnswer;
    QTest::newRow("identical") << QByteArray("3\n") << QByteArray("3\n") << ac;
    QTest::newRow("missing final newline") << QByteArray("1 2\n3") << QByteArray("1 2\n3\n") << ac;
    QTest::newRow("extra empty lines at the end")
        << QByteArray("3\n\n\n") << QByteArray("3\n") << ac;
    QTest::newRow("blank lines at the end") << QByteArray("3\n \t\n  ") << QByteArray("3") << ac;
    QTest::newRow("trailing spaces") << QByteArray("1 2  \n3\t\n") << QByteArray("1 2\n3\n") << ac;
    QTest::newRow("CRLF output") << QByteArray("1 2\r\n3\r\n") << QByteArray("1 2\n3\n") << ac;
    QTest::newRow("CRLF answer") << QByteArray("1 2\n3") << QByteArray("1 2\r\n3\r\n") << ac;
    QTest::newRow("both empty") << QByteArray() << QByteArray() << ac;
    // An empty output matches answer lines that are all empty, but not a single non-empty line, as
    // the next row shows.
    QTest::newRow("empty output, empty lines") << QByteArray() << QByteArray("\n\n") << ac;
    QTest::newRow("blank line equals empty line")
        << QByteArray("1\n   \n2\n") << QByteArray("1\n\n2\n") << ac;
    QTest::newRow("empty output") << QByteArray() << QByteArray("0\n") << wa;
    QTest::newRow("leading space") << QByteArray(" 3\n") << QByteArray("3\n") << pe;
    QTest::newRow("double space inside") << QByteArray("1  2\n") << QByteArray("1 2\n") << pe;
    QTest::newRow("tab for space") << QByteArray("1\t2\n") << QByteArray("1 2\n") << pe;
    QTest::newRow("one line for two") << QByteArray("1 2 3\n") << QByteArray("1 2\n3\n") << pe;
    QTest::newRow("empty line inside") << QByteArray("1\n\n2\n") << QByteArray("1\n2\n") << pe;
    QTest::newRow("empty line at the start") << QByteArray("\n1\n") << QByteArray("1\n") << pe;
    QTest::newRow("lone CR as separator") << QByteArray("1\r2\n") << QByteArray("1\n2\n") << pe;
    QTest::newRow("other number") << QByteArray("4\n") << QByteArray("3\n") << wa;
    QTest::newRow("extra token") << QByteArray("3 4\n") << QByteArray("3\n") << wa;
    QTest::newRow("missing line") << QByteArray("1\n") << QByteArray("1\n2\n") << wa;
    QTest::newRow("extra line") << QByteArray("1\n2\n") << QByteArray("1\n") << wa;
    QTest::newRow("case matters") << QByteArray("yes\n") << QByteArray("YES\n") << wa;
    QTest::newRow("prefix of a token") << QByteArray("12\n") << QByteArray("123\n") << wa;
    // The length argument keeps the NUL byte, which the plain char-pointer constructor would stop
    // at. The output is therefore three bytes: '3', NUL and newline.
    QTest::newRow("NUL byte") << QByteArray("3\0\n", 3) << QByteArray("3\n") << wa;
    QTest::newRow("1 vs 1.0") << QByteArray("1\n") << QByteArray("1.0\n") << wa;
    QTest::newRow("UTF-8 text") << QByteArray("你好\n") << QByteArray("你好") << ac;
}

void TestOutputComparison::lines()
{
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, answer);
    QFETCH(Outcome, expected);
    QCOMPARE(OutputComparison::compareLines(output, answer), expected);
}

void TestOutputComparison::linesAreSymmetric_data()
{
    // Reuses every row of lines_data; the test swaps the columns, so each expected outcome must
    // hold in both directions.
    lines_data();
}

// Output and answer play the same role in the default comparison.
void TestOutputComparison::linesAreSymmetric()
{
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, answer);
    QFETCH(Outcome, expected);
    QCOMPARE(OutputComparison::compareLines(answer, output), expected);
}

// Builds an answer of 200000 numbered lines, about 1.3 MB.
void TestOutputComparison::largeOutputIsComparedInOnePass()
{
    QByteArray answer;
    for (int i = 0; i < 200000; ++i)
        answer += QByteArray::number(i) + '\n';
    QByteArray spaced = answer;
    // Each newline becomes space, CR, newline, so every line gains a trailing space and a CRLF
    // ending, and both must still be accepted.
    spaced.replace('\n', " \r\n");
    QCOMPARE(OutputComparison::compareLines(spaced, answer), Outcome::Accepted);
    QByteArray last = answer;
    // size - 1 is the final newline, so size - 2 is the last digit of 199999. Only the very last
    // token changes, to 199998, and the difference must be found at the very end of the input.
    last[last.size() - 2] = '8';
    QCOMPARE(OutputComparison::compareLines(last, answer), Outcome::WrongAnswer);
}

void TestOutputComparison::tokens_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<Outcome>("expected");

    const Outcome ac = Outcome::Accepted;
    const Outcome pe = Outcome::PresentationError;
    const Outcome wa = Outcome::WrongAnswer;
    const QStringList none;
    const QStringList caseSensitive{"case_sensitive"};
    const QStringList spaceSensitive{"space_change_sensitive"};
    const QStringList absolute{"float_absolute_tolerance", "1e-6"};
    const QStringList relative{"float_relative_tolerance", "1e-3"};
    // float_tolerance sets both tolerances, per the flags rows. This list also packs flag and
    // value into one string, which parse splits on white space.
    const QStringList both{"float_tolerance 1e-6"};

    QTest::newRow("white space ignored")
        << QByteArray(" 1\n\n2   3") << QByteArray("1 2\n3\n") << none << ac;
    QTest::newRow("case ignored by default")
        << QByteArray("Yes") << QByteArray("YES") << none << ac;
    QTest::newRow("case_sensitive")
        << QByteArray("Yes") << QByteArray("YES") << caseSensitive << wa;
    QTest::newRow("case_sensitive, same")
        << QByteArray("YES\n") << QByteArray("YES") << caseSensitive << ac;
    QTest::newRow("space_change_sensitive, other spacing")
        << QByteArray("1  2\n") << QByteArray("1 2\n") << spaceSensitive << pe;
    QTest::newRow("space_change_sensitive, missing newline")
        << QByteArray("1 2") << QByteArray("1 2\n") << spaceSensitive << pe;
    QTest::newRow("space_change_sensitive, same")
        << QByteArray("1 2\n") << QByteArray("1 2\n") << spaceSensitive << ac;
    QTest::newRow("space_change_sensitive, other token")
        << QByteArray("1  3\n") << QByteArray("1 2\n") << spaceSensitive << wa;
    QTest::newRow("no tolerance: 1.0 is not 1")
        << QByteArray("1.0") << QByteArray("1") << none << wa;
    // Absolute 1e-6: 0.1000005 is 5e-7 off and passes; 0.100002 in the next row is 2e-6 off and
    // fails.
    QTest::newRow("absolute, inside")
        << QByteArray("0.1000005") << QByteArray("0.1") << absolute << ac;
    QTest::newRow("absolute, outside")
        << QByteArray("0.100002") << QByteArray("0.1") << absolute << wa;
    QTest::newRow("absolute, integer answer")
        << QByteArray("3.0000001") << QByteArray("3") << absolute << ac;
    // An error of 0.5 is far above the absolute 1e-6, and no relative tolerance is set to cover
    // it.
    QTest::newRow("absolute only: large value")
        << QByteArray("1000000.5") << QByteArray("1000000") << absolute << wa;
    // Relative 1e-3 of 1000 allows 1: 1000.5 is 0.5 off and passes, while 1002 in the next row is
    // 2 off and fails.
    QTest::newRow("relative, inside")
        << QByteArray("1000.5") << QByteArray("1000") << relative << ac;
    QTest::newRow("relative, outside")
        << QByteArray("1002") << QByteArray("1000") << relative << wa;
    // Against an answer of 0 a relative tolerance allows nothing, so even 1e-9 fails without an
    // absolute tolerance.
    QTest::newRow("relative only: near zero")
        << QByteArray("1e-9") << QByteArray("0") << relative << wa;
    // With both tolerances set, each of these two rows passes by one of them. 1e-7 against 0
    // passes by the absolute 1e-6. 1000000.5 against 1000000 passes by the relative 1e-6, since
    // 0.5 is 5e-7 of the answer.
    QTest::newRow("float_tolerance, absolute side")
        << QByteArray("1e-7") << QByteArray("0") << both << ac;
    QTest::newRow("float_tolerance, relative side")
        << QByteArray("1000000.5") << QByteArray("1000000") << both << ac;
    // Exponent form and a leading plus match the plain number only when a tolerance is set;
    // without one, +1.5 is a wrong answer.
    QTest::newRow("exponent form") << QByteArray("1e3") << QByteArray("1000") << both << ac;
    QTest::newRow("leading plus") << QByteArray("+1.5") << QByteArray("1.5") << both << ac;
    QTest::newRow("leading plus, no tolerance")
        << QByteArray("+1.5") << QByteArray("1.5") << none << wa;
    QTest::newRow("text for a number") << QByteArray("abc") << QByteArray("1.5") << both << wa;
    // inf, nan and hexadecimal text are not accepted as numbers, so each fails against a numeric
    // answer.
    QTest::newRow("inf is not a number") << QByteArray("inf") << QByteArray("1e308") << both << wa;
    QTest::newRow("nan is not a number") << QByteArray("nan") << QByteArray("0") << both << wa;
    QTest::newRow("hexadecimal is not a number")
        << QByteArray("0x10") << QByteArray("16") << both << wa;
    // yes still matches YES because case is ignored by default, and 0.5 is 1e-7 from 0.5000001.
    QTest::newRow("text answer with tolerance")
        << QByteArray("yes 0.5") << QByteArray("YES 0.5000001") << both << ac;
    QTest::newRow("missing token") << QByteArray("1") << QByteArray("1 2") << both << wa;
    QTest::newRow("extra token") << QByteArray("1 2 3") << QByteArray("1 2") << none << wa;
    QTest::newRow("both empty") << QByteArray("\n") << QByteArray("") << none << ac;
}

void TestOutputComparison::tokens()
{
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, flags);
    QFETCH(Outcome, expected);
    TokenOptions options;
    QString error;
    // Every row's flags must parse; a refusal reports parse's message instead of reaching the
    // comparison.
    QVERIFY2(TokenOptions::parse(flags, &options, &error), qPrintable(error));
    QCOMPARE(OutputComparison::compareTokens(output, answer, options), expected);
}

// -1.0 is the tolerance value parse is expected to leave when that tolerance was not given.
void TestOutputComparison::flags_data()
{
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("spaceSensitive");
    QTest::addColumn<double>("relative");
    QTest::addColumn<double>("absolute");

    QTest::newRow("none") << QStringList() << true << false << false << -1.0 << -1.0;
    QTest::newRow("separate words")
        << QStringList{"case_sensitive", "float_relative_tolerance", "0.5"} << true << true << false
        << 0.5 << -1.0;
    // Several flags in one string, even with two spaces between them, are split into words just as
    // a list would be.
    QTest::newRow("one string")
        << QStringList{"space_change_sensitive  float_absolute_tolerance 1e-4"} << true << false
        << true << -1.0 << 1e-4;
    QTest::newRow("float_tolerance sets both")
        << QStringList{"float_tolerance", "1e-6"} << true << false << false << 1e-6 << 1e-6;
    QTest::newRow("unknown flag") << QStringList{"ignore_case"} << false << false << false << -1.0
                                  << -1.0;
    QTest::newRow("missing value")
        << QStringList{"float_tolerance"} << false << false << false << -1.0 << -1.0;
    // A negative or non-numeric value is refused, as is a tolerance flag with no value after it.
    QTest::newRow("negative value")
        << QStringList{"float_tolerance", "-1"} << false << false << false << -1.0 << -1.0;
    QTest::newRow("not a number") << QStringList{"float_tolerance", "small"} << false << false
                                  << false << -1.0 << -1.0;
}

void TestOutputComparison::flags()
{
    QFETCH(QStringList, flags);
    QFETCH(bool, valid);
    TokenOptions options;
    QString error;
    QCOMPARE(TokenOptions::parse(flags, &options, &error), valid);
    // A refused list must carry a message. The option columns of such rows are never read.
    if (!valid) {
        QVERIFY(!error.isEmpty());
        return;
    }
    QTEST(options.caseSensitive, "caseSensitive");
    QTEST(options.spaceChangeSensitive, "spaceSensitive");
    QTEST(options.relativeTolerance, "relative");
    QTEST(options.absoluteTolerance, "absolute");
}

QTEST_GUILESS_MAIN(TestOutputComparison)
#include "tst_outputcomparison.moc"
