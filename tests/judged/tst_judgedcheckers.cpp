/*
 * Runs the judge end to end on problems checked by something other than a line comparison. One
 * problem uses token comparison with a float tolerance. Five divisor problems each use a checker
 * program in one of three argument conventions, one checker always fails and one does not compile.
 * initTestCase adds every problem, submits Python programs, records each submission id under its
 * row name and runs judged once with two workers. The checkers slot then compares each stored
 * result, score and message, and checkerIsBuiltOncePerVersion inspects the cache that run left
 * behind.
 */
#include "judgedfixture.h"
#include "resultcode.h"

#include <QDir>
#include <QtTest>

#include <memory>

namespace {

// Every checker checks that its arguments came in its convention's order:
// the input holds the number, the answer file starts with ANY.
const char* const fpsChecker = R"(#include <stdio.h>
#include <string.h>
int main(int argc, char** argv) {
    if (argc != 4) return 2;
    FILE* in = fopen(argv[1], "r"); FILE* ans = fopen(argv[2], "r"); FILE* out = fopen(argv[3], "r");
    long n = 0, d = 0; char word[16] = "";
    if (!in || !ans || !out || fscanf(in, "%ld", &n) != 1) return 3;
    if (fscanf(ans, "%15s", word) != 1 || strcmp(word, "ANY") != 0) return 4;
    if (fscanf(out, "%ld", &d) != 1) return 1;
    return d > 1 && d < n && n % d == 0 ? 0 : 1;
}
)";

// Follows the ICPC convention: the input path, the answer path and a feedback directory as
// arguments, extra flags after them, and the team's output on standard input. It writes a judge
// message and exits 42 when the divisor is correct and 43 otherwise. It also exits 1 unless the
// single flag "strict" was passed, which checks that the flags are forwarded.
const char* const icpcValidator = R"(import os, sys
n = int(open(sys.argv[1]).read())
if not open(sys.argv[2]).read().startswith("ANY") or sys.argv[4:] != ["strict"]:
    sys.exit(1)
words = sys.stdin.read().split()
ok = len(words) == 1 and words[0].isdigit() and 1 < int(words[0]) < n and n % int(words[0]) == 0
with open(os.path.join(sys.argv[3], "judgemessage.txt"), "w") as f:
    f.write("divisor ok\n" if ok else "not a divisor\n")
sys.exit(42 if ok else 43)
)";

// Follows testlib's argument order of input, output and answer, returning 1 for a wrong divisor, 2
// when anything follows a correct one and 3 when the files are unusable.
const char* const testlibChecker = R"(#include <fstream>
#include <string>
int main(int argc, char** argv) {
    if (argc != 4) return 3;
    std::ifstream in(argv[1]), out(argv[2]), ans(argv[3]);
    long n = 0, d = 0; std::string word, extra;
    if (!(in >> n) || !(ans >> word) || word != "ANY") return 3;
    if (!(out >> d) || d <= 1 || d >= n || n % d != 0) return 1;
    return out >> extra ? 2 : 0;
}
)";

// Always reports failure with code 3, and its standard error is expected to reach the stored
// message.
const char* const failingChecker = R"(#include <stdio.h>
int main(void) { fprintf(stderr, "checker says: the answer file is damaged\n"); return 3; }
)";

// Fails to compile, so this problem's version is never published and its submission gets the
// message "does not compile".
const char* const brokenChecker = "int main(void) { return undefined_name; }\n";

// Problem ids passed to addProblem and submit; each keeps its own checker setup.
enum Problem {
    Tokens = 2001,
    Fps = 2002,
    Icpc = 2003,
    Testlib = 2004,
    FailingChecker = 2005,
    BrokenChecker = 2006,
    Divide = 2007,
};

// Both tests ask for any proper divisor, so many outputs are correct and only a checker can judge
// them. For example, 12 accepts 2, 3, 4 or 6. With kind Lines no checker is added; otherwise the
// code is stored under source and the spec points at it.
TestDataWriter divisorProblem(CheckerSpec::Kind kind, const QString& source,
                              const QString& language, const QByteArray& code,
                              const QStringList& flags = {})
{
    TestDataWriter data;
    data.addTest({QStringLiteral("1"), 1, true}, "12\n", "ANY divisor of 12\n");
    data.addTest({QStringLiteral("2"), 1, false}, "35\n", "ANY divisor of 35\n");
    if (kind == CheckerSpec::Lines)
        return data;
    data.addFile(source, code);
    CheckerSpec checker;
    checker.kind = kind;
    checker.source = source;
    checker.language = language;
    checker.flags = flags;
    data.setChecker(checker);
    return data;
}

// Token comparison with a 1e-4 tolerance. For 1 3, "0.333333" differs from 0.333333333 by about
// 3e-7 and passes, while "0.33" is 0.0033 off and fails. Test 2 expects YES where the program
// echoes Yes, so this word must match despite the case.
TestDataWriter divideProblem()
{
    TestDataWriter data;
    data.addTest({QStringLiteral("1"), 1, false}, "1 3\n", "0.333333333\n");
    data.addTest({QStringLiteral("2"), 1, false}, "Yes 2 8\n", "YES 0.25\n");
    CheckerSpec checker;
    checker.kind = CheckerSpec::Tokens;
    checker.flags = QStringList{QStringLiteral("float_tolerance"), QStringLiteral("1e-4")};
    data.setChecker(checker);
    return data;
}

// Python programs for the divisor problems.
const char* const smallestDivisor =
    "n = int(input())\nprint(next(d for d in range(2, n) if n % d == 0))\n";
// Prints n/2 for even n, for example 6 for 12, a different answer from smallestDivisor that every
// checker must still accept.
const char* const largestDivisor =
    "n = int(input())\nprint(next(d for d in range(n - 1, 1, -1) if n % d == 0))\n";
// Prints n + 1, never a divisor, so every checker must reject it.
const char* const notADivisor = "n = int(input())\nprint(n + 1)\n";
// A correct divisor followed by an extra token, which only the testlib checker marks with its own
// code 2.
const char* const divisorAndJunk =
    "n = int(input())\nprint(next(d for d in range(2, n) if n % d == 0), 'junk')\n";
const char* const divideWell = "w = input().split()\n"
                               "a, b = map(int, w[-2:])\n"
                               "print(*(w[:-2] + ['%.6f' % (a / b)]))\n";
const char* const divideRoughly = "w = input().split()\n"
                                  "a, b = map(int, w[-2:])\n"
                                  "print(*(w[:-2] + ['%.2f' % (a / b)]))\n";

} // namespace

// Problems whose output is checked otherwise than line by line: the token
// comparison with tolerances, and checker programs of the three
// conventions, compiled (C, C++) or interpreted (Python 3), run sandboxed.
class TestJudgedCheckers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void checkers_data();
    void checkers();
    void checkerIsBuiltOncePerVersion();

private:
    // A single fixture holds the judge and its database for all slots, so the run in initTestCase
    // serves every later check.
    std::unique_ptr<JudgedFixture> m_judge;
    // Keys are the data tags of checkers_data, and the checkers slot looks each one up by its
    // current tag, so the names must match exactly.
    QMap<QString, qint64> m_ids;
};

void TestJudgedCheckers::initTestCase()
{
    m_judge = std::make_unique<JudgedFixture>();
    QVERIFY2(m_judge->isValid(), qPrintable(m_judge->error()));
    QVERIFY(m_judge->addProblem(Divide, divideProblem()));
    QVERIFY(m_judge->addProblem(
        Fps, divisorProblem(CheckerSpec::FpsSpecialJudge, "checker/spj.c", "c", fpsChecker)));
    QVERIFY(
        m_judge->addProblem(Icpc, divisorProblem(CheckerSpec::IcpcValidator, "checker/validate.py",
                                                 "python3", icpcValidator, {"strict"})));
    QVERIFY(m_judge->addProblem(
        Testlib, divisorProblem(CheckerSpec::Testlib, "checker/check.cpp", "c++", testlibChecker)));
    QVERIFY(
        m_judge->addProblem(FailingChecker, divisorProblem(CheckerSpec::Testlib, "checker/check.c",
                                                           "c", failingChecker)));
    QVERIFY(
        m_judge->addProblem(BrokenChecker, divisorProblem(CheckerSpec::FpsSpecialJudge,
                                                          "checker/spj.c", "c", brokenChecker)));

    const struct
    {
        const char* name;
        const char* code;
        int problem;
    } submissions[] = {
        {"tokens within tolerance", divideWell, Divide},
        {"tokens outside tolerance", divideRoughly, Divide},
        {"fps accepted", smallestDivisor, Fps},
        {"fps other accepted answer", largestDivisor, Fps},
        {"fps wrong", notADivisor, Fps},
        {"icpc accepted", smallestDivisor, Icpc},
        {"icpc wrong", notADivisor, Icpc},
        {"testlib accepted", largestDivisor, Testlib},
        {"testlib wrong", notADivisor, Testlib},
        {"testlib presentation", divisorAndJunk, Testlib},
        {"checker fails", smallestDivisor, FailingChecker},
        {"checker does not compile", smallestDivisor, BrokenChecker},
    };
    for (const auto& s : submissions) {
        const qint64 id =
            m_judge->submit(QString::fromUtf8(s.code), s.problem, JudgedFixture::Python);
        QVERIFY2(id > 0, qPrintable(m_judge->error()));
        m_ids.insert(QString::fromLatin1(s.name), id);
    }
    // One pass with two workers judges every submission before initTestCase returns, so the later
    // slots only read stored results.
    const JudgedFixture::Run run = m_judge->runJudged(QStringList{"--once", "--workers", "2"}
                                                      + JudgedFixture::sandboxArguments());
    QVERIFY2(run.finished && run.exitCode == 0, run.standardError.constData());
}

void TestJudgedCheckers::checkers_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("score");
    QTest::addColumn<QString>("message");

    QTest::newRow("tokens within tolerance") << 4 << 100 << QString();
    QTest::newRow("tokens outside tolerance") << 6 << 0 << QString();
    QTest::newRow("fps accepted") << 4 << 100 << QString();
    QTest::newRow("fps other accepted answer") << 4 << 100 << QString();
    QTest::newRow("fps wrong") << 6 << 0 << QString();
    QTest::newRow("icpc accepted") << 4 << 100 << QString();
    QTest::newRow("icpc wrong") << 6 << 0 << QString();
    QTest::newRow("testlib accepted") << 4 << 100 << QString();
    QTest::newRow("testlib wrong") << 6 << 0 << QString();
    QTest::newRow("testlib presentation") << 5 << 0 << QString();
    QTest::newRow("checker fails") << 14 << 0 << QString("the answer file is damaged");
    QTest::newRow("checker does not compile") << 14 << 0 << QString("does not compile");
}

void TestJudgedCheckers::checkers()
{
    QFETCH(int, result);
    QFETCH(int, score);
    QFETCH(QString, message);
    // A tag missing from the map yields 0, which the next check rejects.
    const qint64 id = m_ids.value(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(id > 0);
    const QString stored = m_judge->message(id);
    QVERIFY2(m_judge->row(id).result == result, qPrintable(stored));
    QCOMPARE(m_judge->row(id).score, score);
    // An empty expected message means the stored message must be empty too, not just free of some
    // text.
    if (message.isEmpty())
        QVERIFY2(stored.isEmpty(), qPrintable(stored));
    else
        QVERIFY2(stored.contains(message), qPrintable(stored));
}

void TestJudgedCheckers::checkerIsBuiltOncePerVersion()
{
    // One directory per problem version (the broken checker's is never
    // published), each compiled checker built once.
    const QDir problems(m_judge->cacheDir() + QStringLiteral("/problems"));
    // Six problems are added but the broken checker's version is never published, so five
    // directories remain.
    const QStringList versions = problems.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(versions.size(), 5);
    int compiled = 0;
    for (const QString& version : versions) {
        QVERIFY(QFileInfo::exists(problems.filePath(version + "/manifest.json")));
        QVERIFY(!QFileInfo::exists(problems.filePath(version + "/answers/../inputs/1.ans")));
        if (QFileInfo(problems.filePath(version + "/checker-program/checker")).isExecutable())
            ++compiled;
    }
    QCOMPARE(compiled, 3); // fps, testlib, failing; the validator is interpreted
    const QDir work(m_judge->cacheDir() + QStringLiteral("/work"));
    // Each judging work directory must be gone once the run has finished.
    QCOMPARE(work.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(TestJudgedCheckers)
#include "tst_judgedcheckers.moc"
