// Validators that take part in the run, judged by the real judge: an
// interactive one beside the program (a guessing game over two pipes), and
// a multi-pass one that gives the program a second input.
#include "judgedfixture.h"
#include "resultcode.h"

#include <QtTest>

#include <memory>

namespace {

// Answers guesses of a number from 1 to 100: "<", ">" or "=" after "? x";
// seven guesses at most. A partner that stops listening is a rejection.
// Which side ended first decides between a rejection and the program's
// failure: the programs below that fail because the validator ended (and
// the validator when the program ended) take their time about it, so that
// the order is plain however busy the machine is.
const char* const guessValidator = R"(import os, sys, time
n = int(open(sys.argv[1]).read())
def verdict(ok, why):
    with open(os.path.join(sys.argv[3], "judgemessage.txt"), "w") as f:
        f.write(why + "\n")
    sys.exit(42 if ok else 43)
def say(text):
    try:
        print(text, flush=True)
    except BrokenPipeError:
        verdict(False, "the program stopped listening")
for turn in range(1, 8):
    line = sys.stdin.readline()
    if not line:
        time.sleep(0.3)
        verdict(False, "the program ended")
    words = line.split()
    if len(words) != 2 or words[0] != "?" or not words[1].isdigit():
        verdict(False, "not a guess: %r" % words)
    guess = int(words[1])
    if guess == n:
        say("=")
        verdict(True, "found %d in %d guesses" % (n, turn))
    say("<" if n < guess else ">")
verdict(False, "too many guesses")
)";

// Pass 1: twice the number, then "again 2n" as the next input; pass 2: one
// more than that. The feedback directory remembers the pass.
const char* const twoPassValidator = R"(import os, sys
n = int(open(sys.argv[1]).read())
state = os.path.join(sys.argv[3], "state")
words = sys.stdin.read().split()
second = os.path.exists(state)
want = 2 * n + 1 if second else 2 * n
if words != [str(want)]:
    sys.exit(43)
if not second:
    open(state, "w").write("1")
    open(os.path.join(sys.argv[3], "nextpass.in"), "w").write("again %d\n" % (2 * n))
sys.exit(42)
)";

// Asks for one more pass every time.
const char* const endlessValidator = R"(import os, sys
sys.stdin.read()
open(os.path.join(sys.argv[3], "nextpass.in"), "w").write("again 1\n")
sys.exit(42)
)";

const char* const binarySearch = R"(lo, hi = 1, 100
while True:
    mid = (lo + hi) // 2
    print("?", mid, flush=True)
    answer = input()
    if answer == "=":
        break
    if answer == "<":
        hi = mid - 1
    else:
        lo = mid + 1
)";
const char* const countUp = R"(import sys, time
guess = 1
while True:
    print("?", guess, flush=True)
    try:
        answer = input()
    except EOFError:
        time.sleep(0.3)
        sys.exit(1)
    if answer == "=":
        break
    guess += 1
)";
const char* const guessAndCrash = R"(#include <stdio.h>
#include <stdlib.h>
int main(void) { printf("? 50\n"); fflush(stdout); abort(); }
)";
const char* const spinSilently = "int main(void) { volatile unsigned long n = 0; for (;;) ++n; }\n";
// Waits for an answer to a question it never asked, as the validator waits
// for a guess: only the elapsed-time guard ends that.
const char* const waitForever = "input()\n";
// Never a right guess: the validator rejects, and the program dies writing.
const char* const flood = R"(#include <stdio.h>
int main(void) { for (;;) printf("? 500\n"); }
)";

const char* const bothPasses = R"(words = input().split()
print(int(words[1]) + 1 if words[0] == "again" else 2 * int(words[0]))
)";
const char* const firstPassOnly = "words = input().split()\nprint(2 * int(words[-1]))\n";

// Reads one line, stops reading and takes its time before it rejects: a
// program that goes on writing is killed by SIGPIPE before the validator's
// process has ended, and the rejection still decides.
const char* const stopReadingValidator = R"(import os, sys, time
sys.stdin.readline()
with open(os.path.join(sys.argv[3], "judgemessage.txt"), "w") as f:
    f.write("one line is enough\n")
os.close(0)
time.sleep(0.5)
sys.exit(43)
)";

enum Problem { Guess = 6001, TwoPasses = 6002, Endless = 6003, StopsReading = 6004 };

TestDataWriter validated(const QList<QByteArray>& inputs, const char* validator, bool interactive,
                         int passes)
{
    TestDataWriter data;
    for (int i = 0; i < inputs.size(); ++i)
        data.addTest({QString::number(i + 1), 1, i == 0}, inputs.at(i), "\n");
    data.addFile(QStringLiteral("checker/validate.py"), validator);
    CheckerSpec checker;
    checker.kind = CheckerSpec::IcpcValidator;
    checker.source = QStringLiteral("checker/validate.py");
    checker.language = QStringLiteral("python3");
    checker.interactive = interactive;
    checker.passes = passes;
    data.setChecker(checker);
    return data;
}

} // namespace

class TestJudgedValidators : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void verdicts_data();
    void verdicts();
    void perTestResultsAreKept();

private:
    std::unique_ptr<JudgedFixture> m_judge;
    QMap<QString, qint64> m_ids;
};

void TestJudgedValidators::initTestCase()
{
    m_judge = std::make_unique<JudgedFixture>();
    QVERIFY2(m_judge->isValid(), qPrintable(m_judge->error()));
    QVERIFY(m_judge->addProblem(Guess, validated({"1\n", "37\n", "100\n"}, guessValidator, true, 1),
                                1000, 64));
    QVERIFY(m_judge->addProblem(TwoPasses, validated({"5\n", "21\n"}, twoPassValidator, false, 2),
                                1000, 64));
    QVERIFY(m_judge->addProblem(Endless, validated({"1\n"}, endlessValidator, false, 2), 1000, 64));
    QVERIFY(m_judge->addProblem(StopsReading, validated({"1\n"}, stopReadingValidator, true, 1),
                                1000, 64));
    const QList<std::tuple<const char*, const char*, int, int>> submissions = {
        {"guess: binary search", binarySearch, Guess, JudgedFixture::Python},
        {"guess: counting up takes too many guesses", countUp, Guess, JudgedFixture::Python},
        {"guess: a crash after a guess", guessAndCrash, Guess, JudgedFixture::C},
        {"guess: silent spinning", spinSilently, Guess, JudgedFixture::C},
        {"guess: both wait for the other", waitForever, Guess, JudgedFixture::Python},
        {"guess: flooding", flood, Guess, JudgedFixture::C},
        {"a validator that stops reading", flood, StopsReading, JudgedFixture::C},
        {"two passes: both done", bothPasses, TwoPasses, JudgedFixture::Python},
        {"two passes: the first only", firstPassOnly, TwoPasses, JudgedFixture::Python},
        {"two passes: the validator wants more", bothPasses, Endless, JudgedFixture::Python},
    };
    for (const auto& s : submissions)
        m_ids.insert(std::get<0>(s), m_judge->submit(QString::fromLatin1(std::get<1>(s)),
                                                     std::get<2>(s), std::get<3>(s)));
    const JudgedFixture::Run run = m_judge->runJudged(QStringList{"--once", "--workers", "2"}
                                                      + JudgedFixture::sandboxArguments());
    QVERIFY2(run.finished && run.exitCode == 0, run.standardError.constData());
}

void TestJudgedValidators::verdicts_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("testMessage"); // of the last test judged

    QTest::newRow("guess: binary search") << 4 << "found 100 in";
    QTest::newRow("guess: counting up takes too many guesses") << 6 << "too many guesses";
    QTest::newRow("guess: a crash after a guess") << 10 << "";
    QTest::newRow("guess: silent spinning") << 7 << "";
    QTest::newRow("guess: both wait for the other") << 7 << "";
    QTest::newRow("guess: flooding") << 6 << "too many guesses";
    QTest::newRow("a validator that stops reading") << 6 << "one line is enough";
    QTest::newRow("two passes: both done") << 4 << "";
    QTest::newRow("two passes: the first only") << 6 << "";
    QTest::newRow("two passes: the validator wants more") << 6 << "pass 3 of at most 2";
}

void TestJudgedValidators::verdicts()
{
    QFETCH(int, result);
    QFETCH(QString, testMessage);
    const qint64 id = m_ids.value(QString::fromLatin1(QTest::currentDataTag()));
    const JudgedFixture::Row row = m_judge->row(id);
    QVERIFY2(
        row.result == result,
        qPrintable(
            QStringLiteral("result %1, message: %2").arg(row.result).arg(m_judge->message(id))));
    const QString last = m_judge
                             ->scalar("select message from judge_test_results where solution = ?"
                                      " order by position desc limit 1",
                                      {id})
                             .toString();
    QVERIFY2(last.contains(testMessage), qPrintable(last));
    // The program's own CPU time: the validator's does not count.
    if (result == ResultCode::Accepted)
        QVERIFY2(row.timeMs < 1000, qPrintable(QString::number(row.timeMs)));
}

void TestJudgedValidators::perTestResultsAreKept()
{
    // Every judged test is kept, in order, with its name, verdict and times;
    // an accepted submission has all three tests.
    const qint64 accepted = m_ids.value("guess: binary search");
    QCOMPARE(
        m_judge->count("select count(*) from judge_test_results where solution = ?", {accepted}),
        3);
    QCOMPARE(m_judge->count("select count(*) from judge_test_results where solution = ?"
                            " and result = 4 and sample = (name = '1')",
                            {accepted}),
             3);
    // Judging stopped at the first failure (accepted-or-not match).
    const qint64 counting = m_ids.value("guess: counting up takes too many guesses");
    QCOMPARE(
        m_judge->count("select count(*) from judge_test_results where solution = ?", {counting}),
        2);
    QCOMPARE(m_judge->count("select result from judge_test_results where solution = ?"
                            " and position = 1",
                            {counting}),
             6);
}

QTEST_GUILESS_MAIN(TestJudgedValidators)
#include "tst_judgedvalidators.moc"
