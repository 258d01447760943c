// Holds progrun's own reading of its command line against Qt's: the runner
// no longer links Qt, but its options, numbers, help, usage errors and
// quoted messages must stay what they were when QCommandLineParser,
// QString and QDebug produced them.
//
// Whole command lines go to two small programs (optionsoracle with Qt's
// parser, optionsdump with progrun's), which print what they read;
// numbers and quoting are compared in-process, over every character.

#include "messagetext.h"
#include "numbertext.h"

#include <QDebug>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Outcome of one reader run. finished stays false both when the run timed out and when the process
// crashed, so commandLines stops there before comparing outputs. exitCode keeps its -1 only after
// a timeout.
struct Reading
{
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

// QtTest calls initTestCase first and then the remaining slots in the order they are declared.
// m_dir and the links made in it last for the whole test object.
class tst_ProgrunOptions : public QObject
{
    Q_OBJECT

private slots:
    // Must run before commandLines, because read() starts ./progrun inside the subdirectories this
    // creates.
    void initTestCase();

    void commandLines_data();
    void commandLines();
    void numbers_data();
    void numbers();
    void everyCharacterAroundANumber();
    void quotingMatchesDebugStream();

private:
    Reading read(const QString& directory, const QStringList& arguments) const;

    // QTemporaryDir removes itself, with both links, when the test object is destroyed.
    QTemporaryDir m_dir;
};

void tst_ProgrunOptions::initTestCase()
{
    // Without the directory no link can be made, and every commandLines row would fail to start a
    // reader.
    QVERIFY(m_dir.isValid());
    // Both readers start under the same name, so that their help texts
    // ("Usage: ./progrun ...") can be compared byte for byte.
    for (const auto& reader : {qMakePair(QStringLiteral("qt"), QStringLiteral(OPTIONS_ORACLE)),
                               qMakePair(QStringLiteral("own"), QStringLiteral(OPTIONS_DUMP))}) {
        QVERIFY(QDir(m_dir.path()).mkdir(reader.first));
        // Each subdirectory gets a link called progrun that points at the binary named by the
        // OPTIONS_ORACLE or OPTIONS_DUMP macro.
        QVERIFY(QFile::link(reader.second, m_dir.filePath(reader.first + "/progrun")));
    }
}

// The relative path ./progrun names the link in the working directory set just before the start,
// so "qt" runs Qt's parser and "own" runs progrun's.
Reading tst_ProgrunOptions::read(const QString& directory, const QStringList& arguments) const
{
    Reading reading;
    QProcess process;
    process.setWorkingDirectory(m_dir.filePath(directory));
    process.start(QStringLiteral("./progrun"), arguments);
    // After 60 s the child is killed and reaped, so none outlives its row. The default Reading
    // comes back with finished false.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return reading;
    }
    // A crash leaves finished false even though the exit code and output are still filled in.
    reading.finished = process.exitStatus() == QProcess::NormalExit;
    reading.exitCode = process.exitCode();
    // The two streams are read separately once the process has ended, so only each stream's bytes
    // are compared, not how they interleave.
    reading.out = process.readAllStandardOutput();
    reading.err = process.readAllStandardError();
    return reading;
}

void tst_ProgrunOptions::commandLines_data()
{
    QTest::addColumn<QStringList>("arguments");

    // Each row is a whole argument list, given unchanged to both readers.
    const auto row = [](const char* name, const QStringList& arguments) {
        QTest::newRow(name) << arguments;
    };
    row("help", {"--help"});
    row("help, short", {"-h", "prog"});
    row("help of every option", {"--help-all"});
    row("help by its short name with two dashes", {"--h"});
    row("version", {"--version"});
    row("version before help", {"-hv"});
    row("help with a value", {"--help=1"});
    row("short help with a value", {"-h=1", "prog"});
    row("question mark is no help here", {"-?"});
    row("unknown short option", {"-x", "prog"});
    row("unknown long option", {"--bogus=3", "prog"});
    row("several unknown options", {"-x", "--why", "-ri", "in.txt", "prog"});
    row("unknown letters around an equals sign", {"-x=t", "5", "prog"});
    row("non-ASCII option letter", {"-\u00e9", "prog"});
    row("empty long option name", {"--=a", "prog"});
    row("three dashes", {"---x", "prog"});
    row("missing value at the end", {"prog", "-t"});
    row("missing long value", {"--ri"});
    row("missing value and unknown option", {"-x", "prog", "--stats"});
    row("value glued to the letter", {"-t500", "prog"});
    row("value after equals sign", {"-t=500", "-m=64", "prog"});
    row("short name with two dashes", {"--t", "500", "--m=9", "prog"});
    row("letter group takes the rest as value", {"-th", "prog"});
    row("flag then value option", {"-ht", "5"});
    row("last value wins", {"-t", "1", "--stats", "a", "-t", "2", "--stats=b", "prog"});
    row("empty values", {"--ri=", "--ro", "", "-t", "", "prog"});
    row("value with equals signs", {"--ri=a=b", "--err", "=x", "prog"});
    row("options after the program", {"prog", "a", "-t", "300", "b"});
    row("everything after -- is the program's", {"-t", "7", "--", "prog", "-t", "5", "--"});
    row("a lone dash is a program name", {"-", "x"});
    row("empty program name", {"", "arg"});
    row("no arguments", {});
    row("arguments kept as given", {"prog", "a b", "", " ", "\u4e2d\u6587", "\\"});
    // Values for -t that probe how an option's number is read: blanks, signs, bases, the int
    // limits, empty text, trailing garbage and non-ASCII minus, spaces and digits.
    const char* timeTexts[] = {
        " 42 ",     "+7",         "-5",         "1e3",         "0x10",  "",    "99999999999",
        "\u221212", "2147483647", "2147483648", "-2147483648", "\t8\n", "1 2", "\u30007\u00a0",
        "\u0663",   "12abc"};
    // addRow formats the row name with %s, so the row is named after the text itself.
    for (const char* text : timeTexts)
        QTest::addRow("time limit '%s'", text) << QStringList{"-t", text, "prog"};
    // Values for -m around the 32- and 64-bit unsigned limits, with signs, leading zeros and
    // words.
    const char* memoryTexts[] = {
        "4294967297", "-1", "18446744073709551615", "18446744073709551616", "+0", "lots", "007"};
    for (const char* text : memoryTexts)
        QTest::addRow("memory limit '%s'", text) << QStringList{"-m", text, "prog"};
    // Program names carrying quotes, backslashes, control, invisible, private-use and non-BMP
    // characters, which any quoting of the name must escape or keep.
    const char* programNames[] = {
        "quote\"and\\backslash", "tab\tnew\nline\rcr",  "\x01\x1f\x7f",
        "zero\u200bwidth",       "nbsp\u00a0nel\u0085", "\U0001F600 smile",
        "private\ue000use",      "non\uffffcharacter",  "\u4e2d\u6587\u540d"};
    // These rows are numbered rather than named by their text, so control characters stay out of
    // the row names.
    int index = 0;
    for (const char* name : programNames)
        QTest::addRow("program name %d", ++index) << QStringList{name, "x"};
}

// Both readers get the same arguments. Standard output, then standard error, then the exit code
// must match byte for byte.
void tst_ProgrunOptions::commandLines()
{
    QFETCH(QStringList, arguments);

    const Reading qt = read(QStringLiteral("qt"), arguments);
    const Reading own = read(QStringLiteral("own"), arguments);
    // Checked first so a timed-out or crashed reader is not compared on empty output.
    QVERIFY(qt.finished);
    QVERIFY(own.finished);
    QCOMPARE(own.out, qt.out);
    QCOMPARE(own.err, qt.err);
    QCOMPARE(own.exitCode, qt.exitCode);
}

void tst_ProgrunOptions::numbers_data()
{
    QTest::addColumn<QString>("text");
    for (const char* text : {"0",
                             "-0",
                             "+0",
                             "17",
                             " 17",
                             "17 ",
                             "\t\n\v\f\r17\r\n",
                             "1 7",
                             "--1",
                             "+-1",
                             "-+1",
                             "+",
                             "-",
                             "",
                             "   ",
                             "1.0",
                             "1,000",
                             "1e2",
                             "1E2",
                             "0x1f",
                             "1f",
                             "\u22127",
                             "\u2212",
                             "2147483647",
                             "2147483648",
                             "-2147483648",
                             "-2147483649",
                             "4294967295",
                             "4294967296",
                             "9223372036854775807",
                             "9223372036854775808",
                             "-9223372036854775808",
                             "18446744073709551615",
                             "18446744073709551616",
                             "99999999999999999999999",
                             "0000000042",
                             "\u00a042\u3000",
                             "\u202f42",
                             "\u180e42",
                             "\u200b42",
                             "\u0085"
                             "42",
                             "\u0663\u0664",
                             "\uff14\uff12",
                             "42%",
                             "42;",
                             "4\u00a02"})
        QTest::newRow(text) << QString::fromUtf8(text);
}

void tst_ProgrunOptions::numbers()
{
    QFETCH(QString, text);
    const std::string bytes = text.toStdString();
    // toStdString gives UTF-8 bytes, which is what progrun's readers take. QString::toInt and
    // toULongLong give 0 for text they cannot convert, so readInt and readUnsigned64 must give 0
    // in exactly the same cases.
    QCOMPARE(NumberText::readInt(bytes), text.toInt());
    QCOMPARE(NumberText::readUnsigned64(bytes), text.toULongLong());
}

void tst_ProgrunOptions::everyCharacterAroundANumber()
{
    // Which characters count as blanks, digits or signs is decided by the
    // character data; every character of the Basic Multilingual Plane (all
    // blanks, signs and digits are there) and the first of every other plane
    // is tried in front of, behind and inside a number.
    QVector<char32_t> codes;
    // Starting at 1 leaves out NUL. The surrogate range D800 to DFFF is skipped because those
    // values are not characters on their own.
    for (char32_t code = 1; code <= 0xFFFF; ++code) {
        if (code < 0xD800 || code > 0xDFFF)
            codes.append(code);
    }
    // Shifting by 16 gives U+10000, U+20000 and so on up to U+100000, sixteen code points.
    for (char32_t plane = 1; plane <= 16; ++plane)
        codes.append(plane << 16);
    int checked = 0;
    for (const char32_t code : qAsConst(codes)) {
        const QString c = QString::fromUcs4(&code, 1);
        // Each character goes around a number, right after a minus sign, and between two digits.
        for (const QString& text : {c + "12" + c, "-" + c + "3", "4" + c + "5"}) {
            const std::string bytes = text.toStdString();
            if (NumberText::readInt(bytes) != text.toInt()
                || NumberText::readUnsigned64(bytes) != text.toULongLong())
                QFAIL(qPrintable(QStringLiteral("differs for U+%1 in \"%2\"")
                                     .arg(uint(code), 4, 16, QLatin1Char('0'))
                                     .arg(text)));
            ++checked;
        }
    }
    // 65535 codes minus 2048 surrogates plus 16 plane starts gives 63503 characters. Times three
    // placements that is 190509 checks, so a loop cut short fails here.
    QVERIFY(checked > 180000);
}

void tst_ProgrunOptions::quotingMatchesDebugStream()
{
    // Chunks of consecutive code points, each chunk one quoted text.
    const int chunk = 256;
    // first steps through 0, 256, 512 and so on up to 0x10FF00, whose chunk ends at U+10FFFF.
    for (char32_t first = 0; first <= 0x10FFFF; first += chunk) {
        QVector<char32_t> codes;
        for (char32_t code = first; code < first + chunk && code <= 0x10FFFF; ++code) {
            if (code < 0xD800 || code > 0xDFFF)
                codes.append(code);
        }
        // The eight chunks that lie wholly in the surrogate range come out empty.
        if (codes.isEmpty())
            continue;
        const QString text = QString::fromUcs4(codes.constData(), codes.size());
        QString expected;
        // The temporary QDebug writes into expected when it is destroyed at the end of this
        // statement. nospace keeps it from adding a space after the quoted text.
        QDebug(&expected).nospace() << text;
        const std::string quoted = MessageText::quoted(text.toStdString());
        if (QByteArray::fromStdString(quoted) != expected.toUtf8())
            QFAIL(qPrintable(QStringLiteral("quoting differs in the chunk from U+%1")
                                 .arg(uint(first), 4, 16, QLatin1Char('0'))));
    }
}

// Gives the test a main with a QCoreApplication and no GUI, which is all QProcess needs.
QTEST_GUILESS_MAIN(tst_ProgrunOptions)
#include "tst_progrunoptions.moc"
