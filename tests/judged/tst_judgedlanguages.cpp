// Every language `judgectl compilers detect` offers, judged by the real
// judge in its sandbox: for each language installed here A+B accepted, a
// wrong answer, a run-time error and a time limit, plus a program of eight
// threads, a Python syntax error and a Java class with its own name. A
// language that is not installed is skipped, saying so.
#include "judgedfixture.h"
#include "resultcode.h"

#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <memory>

namespace {

// Every row of the table is submitted to this one problem, which initTestCase adds as A+B with
// 1000 as its time limit, the same 1000 ms that verdicts checks run times against.
constexpr int Problem = 5001;

// One row of the table: a source text, the language it is submitted under, and the result the
// judge must give it.
struct Program
{
    // Must match, character for character, a Compiler/N/name value that compilers detect writes,
    // because initTestCase looks the language up by this string; a name that matches nothing makes
    // the row skip as not installed.
    const char* language; // as compilers detect names it
    // Only a label, but together with language it forms the data tag ("Rust: time limit") that
    // links a test row to its submission id, so each language and verdict pair must be unique.
    const char* verdict;
    // The ResultCode the submission's row must hold after judging; it also decides which extra
    // check verdicts makes on time or message.
    int result;
    const char* code;
};

// Read twice in the same order: initTestCase submits each row whose language is installed, and
// verdicts_data makes one test row from every entry, installed or not. Adding an entry therefore
// adds both a submission and a test row. The time-limit programs that count with (n + 1) % 1000
// keep n between 0 and 999, so their n >= 0 loop never ends.
const Program programs[] = {
    {"C (gcc)", "accepted", ResultCode::Accepted,
     "#include <stdio.h>\nint main(void) { long long a, b; scanf(\"%lld %lld\", &a, &b);"
     " printf(\"%lld\\n\", a + b); return 0; }\n"},
    {"C (gcc)", "wrong answer", ResultCode::WrongAnswer,
     "#include <stdio.h>\nint main(void) { long long a, b; scanf(\"%lld %lld\", &a, &b);"
     " printf(\"%lld\\n\", a - b); return 0; }\n"},
    {"C (gcc)", "run-time error", ResultCode::RuntimeError,
     "#include <stdlib.h>\nint main(void) { abort(); }\n"},
    {"C (gcc)", "time limit", ResultCode::TimeLimitExceeded,
     "int main(void) { volatile unsigned long n = 0; for (;;) ++n; }\n"},
    {"C++ (g++)", "accepted", ResultCode::Accepted,
     "#include <iostream>\nint main() { long long a, b; std::cin >> a >> b;"
     " std::cout << a + b << std::endl; }\n"},
    {"C++ (g++)", "wrong answer", ResultCode::WrongAnswer,
     "#include <iostream>\nint main() { long long a, b; std::cin >> a >> b;"
     " std::cout << a * b << std::endl; }\n"},
    {"C++ (g++)", "run-time error", ResultCode::RuntimeError,
     "#include <vector>\nint main() { std::vector<int> v; return v.at(3); }\n"},
    {"C++ (g++)", "time limit", ResultCode::TimeLimitExceeded,
     "int main() { volatile unsigned long n = 0; while (true) ++n; }\n"},
    // Eight threads add their shares; a cap of one process would refuse them.
    {"C++ (g++)", "eight threads", ResultCode::Accepted,
     "#include <iostream>\n#include <thread>\n#include <vector>\nint main() {\n"
     "  long long a, b; std::cin >> a >> b; std::vector<long long> part(8);\n"
     "  std::vector<std::thread> threads;\n"
     "  for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { part[i] = i == 0 ? a : i == 1"
     " ? b : 0; });\n"
     "  for (auto& t : threads) t.join();\n  long long sum = 0; for (long long p : part) sum"
     " += p;\n  std::cout << sum << '\\n'; }\n"},
    {"Python 3", "accepted", ResultCode::Accepted,
     "a, b = map(int, input().split())\nprint(a + b)\n"},
    {"Python 3", "wrong answer", ResultCode::WrongAnswer,
     "a, b = map(int, input().split())\nprint(a + b + 1)\n"},
    {"Python 3", "run-time error", ResultCode::RuntimeError, "print(1 // 0)\n"},
    {"Python 3", "time limit", ResultCode::TimeLimitExceeded, "while True:\n    pass\n"},
    {"Python 3", "syntax error", ResultCode::CompileError, "print('never closed'\n"},
    // Saved under its class's name, as javac insists.
    {"Java", "accepted", ResultCode::Accepted,
     "import java.util.Scanner;\npublic class Solution {\n  public static void main(String[] x)"
     " {\n    Scanner in = new Scanner(System.in);\n    long a = in.nextLong(), b ="
     " in.nextLong();\n    System.out.println(a + b);\n  }\n}\n"},
    {"Java", "wrong answer", ResultCode::WrongAnswer,
     "public class Main { public static void main(String[] x) { System.out.println(42); } }\n"},
    {"Java", "run-time error", ResultCode::RuntimeError,
     "class Main { public static void main(String[] x) { throw new IllegalStateException(); }"
     " }\n"},
    {"Java", "time limit", ResultCode::TimeLimitExceeded,
     "public class Spin { public static void main(String[] x) { long n = 0; while (n >= 0)"
     " n = (n + 1) % 1000; } }\n"},
    {"Kotlin", "accepted", ResultCode::Accepted,
     "fun main() {\n  val (a, b) = readLine()!!.trim().split(\" \").map { it.toLong() }\n"
     "  println(a + b)\n}\n"},
    {"Kotlin", "wrong answer", ResultCode::WrongAnswer, "fun main() { println(\"none\") }\n"},
    {"Kotlin", "run-time error", ResultCode::RuntimeError,
     "fun main() { throw IllegalStateException(\"no\") }\n"},
    {"Kotlin", "time limit", ResultCode::TimeLimitExceeded,
     "fun main() { var n = 0L\n while (n >= 0) n = (n + 1) % 1000 }\n"},
    {"Rust", "accepted", ResultCode::Accepted,
     "use std::io::Read;\nfn main() { let mut s = String::new();"
     " std::io::stdin().read_to_string(&mut s).unwrap();\n let v: Vec<i64> ="
     " s.split_whitespace().map(|x| x.parse().unwrap()).collect();\n"
     " println!(\"{}\", v[0] + v[1]); }\n"},
    {"Rust", "wrong answer", ResultCode::WrongAnswer, "fn main() { println!(\"7\"); }\n"},
    {"Rust", "run-time error", ResultCode::RuntimeError, "fn main() { panic!(\"no\"); }\n"},
    {"Rust", "time limit", ResultCode::TimeLimitExceeded,
     // A volatile write the optimiser keeps (std::hint::black_box is not
     // stable in every rustc Debian ships).
     "fn main() { let mut n: u64 = 0;\n"
     " loop { unsafe { std::ptr::write_volatile(&mut n, n.wrapping_add(1)); } } }\n"},
    {"Go", "accepted", ResultCode::Accepted,
     "package main\nimport \"fmt\"\nfunc main() { var a, b int64; fmt.Scan(&a, &b);"
     " fmt.Println(a + b) }\n"},
    {"Go", "wrong answer", ResultCode::WrongAnswer,
     "package main\nimport \"fmt\"\nfunc main() { fmt.Println(-1) }\n"},
    {"Go", "run-time error", ResultCode::RuntimeError,
     "package main\nfunc main() { panic(\"no\") }\n"},
    {"Go", "time limit", ResultCode::TimeLimitExceeded,
     "package main\nvar n int\nfunc main() { for { n++ } }\n"},
    {"JavaScript (Node.js)", "accepted", ResultCode::Accepted,
     "const [a, b] = require('fs').readFileSync(0, 'utf8').trim().split(/\\s+/).map(BigInt);\n"
     "console.log((a + b).toString());\n"},
    {"JavaScript (Node.js)", "wrong answer", ResultCode::WrongAnswer, "console.log('x');\n"},
    {"JavaScript (Node.js)", "run-time error", ResultCode::RuntimeError,
     "throw new Error('no');\n"},
    {"JavaScript (Node.js)", "time limit", ResultCode::TimeLimitExceeded, "for (;;) {}\n"},
    {"JavaScript (Node.js)", "syntax error", ResultCode::CompileError, "const = ;\n"},
    {"Pascal (Free Pascal)", "accepted", ResultCode::Accepted,
     "var a, b: int64;\nbegin\n  readln(a, b);\n  writeln(a + b);\nend.\n"},
    {"Pascal (Free Pascal)", "wrong answer", ResultCode::WrongAnswer,
     "begin\n  writeln(0);\nend.\n"},
    {"Pascal (Free Pascal)", "run-time error", ResultCode::RuntimeError,
     "var a, b: int64;\nbegin\n  readln(a, b);\n  writeln(a div (b - b));\nend.\n"},
    {"Pascal (Free Pascal)", "time limit", ResultCode::TimeLimitExceeded,
     "var n: int64;\nbegin\n  n := 0;\n  while n >= 0 do n := (n + 1) mod 1000;\nend.\n"},
};

// Builds the tag "language: verdict", for example "Go: time limit". initTestCase uses it as the
// key of m_ids and verdicts_data as the row name, so verdicts can find its submission through
// QTest::currentDataTag.
QString rowName(const Program& program)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(program.language),
                                        QLatin1String(program.verdict));
}

} // namespace

// One data-driven test whose rows only read results: all submitting and judging happens once, in
// initTestCase, before the first row runs.
class TestJudgedLanguages : public QObject
{
    Q_OBJECT

private slots:
    // Detects compilers, submits every installed program and runs the judge to the end; a failure
    // here fails every row.
    void initTestCase();
    // Lists every table entry, even for languages that are missing, so that each missing one shows
    // up as a skip rather than vanishing.
    void verdicts_data();
    // Checks one submission's stored result, plus its CPU time or its compiler message where the
    // expected result calls for it.
    void verdicts();

private:
    // Created in initTestCase and kept for the whole run, so the database that the judge wrote
    // stays readable for every verdicts row.
    std::unique_ptr<JudgedFixture> m_judge;
    // The number is the entry's index i in the Compiler array of the settings file, and it is
    // passed to submit as the language.
    QMap<QString, int> m_languages; // name -> number, those installed
    // Data tag to submission id; only rows whose language is installed have an entry.
    QMap<QString, qint64> m_ids;
};

void TestJudgedLanguages::initTestCase()
{
    m_judge = std::make_unique<JudgedFixture>();
    QVERIFY2(m_judge->isValid(), qPrintable(m_judge->error()));
    // The organiser's way: compilers detect writes the entries.
    QProcess detect;
    // judgectl runs in the fixture's environment, and the entries it writes are then read back
    // from the settings file under the fixture's directory.
    detect.setProcessEnvironment(m_judge->environment());
    detect.start(QStringLiteral(TEST_BINARY_DIR "/bin/judgectl"),
                 {QStringLiteral("compilers"), QStringLiteral("detect")});
    // Waits at most 60 s; a detection that is still running then fails the whole test case.
    QVERIFY(detect.waitForFinished(60000));
    QCOMPARE(detect.exitCode(), 0);
    // The settings are in INI form, with a QSettings array: Compiler/size holds the count and
    // Compiler/N/name and Compiler/N/location describe entry N.
    QSettings store(m_judge->directory() + QStringLiteral("/config/Plumex/OrvakOJ.conf"),
                    QSettings::IniFormat);
    // A missing size key reads as 0, which leaves m_languages empty so that every row skips.
    const int size = store.value(QStringLiteral("Compiler/size")).toInt();
    for (int i = 0; i < size; ++i) {
        // Only an entry with a non-empty location counts as installed. If two entries share a
        // name, the later index replaces the earlier one in the map.
        if (!store.value(QStringLiteral("Compiler/%1/location").arg(i)).toString().isEmpty())
            m_languages.insert(store.value(QStringLiteral("Compiler/%1/name").arg(i)).toString(),
                               i);
    }
    // A limit the virtual machines fit in with room to spare.
    QVERIFY(m_judge->addProblem(Problem, JudgedFixture::aPlusB(), 1000, 256));
    // Submits only the installed rows and records their ids under the row tag; rows of missing
    // languages get no id and are never sent to the judge.
    for (const Program& program : programs) {
        const auto language = m_languages.constFind(QLatin1String(program.language));
        if (language != m_languages.constEnd())
            m_ids.insert(rowName(program),
                         m_judge->submit(QString::fromUtf8(program.code), Problem, *language));
    }
    // One --once run with two workers and a limit of 600000 ms, that is 10 minutes. The verdicts
    // rows assume that every submission holds its final result once this run exits.
    const JudgedFixture::Run run = m_judge->runJudged(
        QStringList{"--once", "--workers", "2"} + JudgedFixture::sandboxArguments(), 600000);
    // The judge's standard error becomes the failure message.
    QVERIFY2(run.finished && run.exitCode == 0, run.standardError.constData());
}

void TestJudgedLanguages::verdicts_data()
{
    // The language column lets verdicts skip the row; result is the ResultCode that is expected.
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("result");
    for (const Program& program : programs)
        QTest::newRow(qPrintable(rowName(program)))
            << QString::fromLatin1(program.language) << program.result;
}

void TestJudgedLanguages::verdicts()
{
    QFETCH(QString, language);
    QFETCH(int, result);
    // The data tag holds the language too, but the skip is decided by the language column against
    // the names that were detected.
    if (!m_languages.contains(language))
        QSKIP(qPrintable(QStringLiteral("%1 is not installed here (compilers detect found no "
                                        "compiler for it in the system folders)")
                             .arg(language)));
    // The current tag equals rowName for this entry, so this finds the id that initTestCase
    // stored. Because the language is installed, the id is present.
    const qint64 id = m_ids.value(QString::fromLatin1(QTest::currentDataTag()));
    // row supplies the stored result and timeMs, and message the judge's text; both are printed if
    // the result differs.
    const JudgedFixture::Row row = m_judge->row(id);
    const QString message = m_judge->message(id);
    QVERIFY2(row.result == result,
             qPrintable(QStringLiteral("result %1, message: %2").arg(row.result).arg(message)));
    // The time shown is CPU time: a program stopped at the limit used it.
    if (result == ResultCode::TimeLimitExceeded)
        QVERIFY2(row.timeMs >= 1000, qPrintable(QString::number(row.timeMs)));
    // The Accepted rows must stay under the same 1000 ms that the time-limit rows have to reach.
    if (result == ResultCode::Accepted)
        QVERIFY2(row.timeMs < 1000, qPrintable(QString::number(row.timeMs)));
    // Only Python and Node.js have CompileError rows, and both are syntax errors labelled
    // "SyntaxError" by those runtimes. A compile-error row for another language would need a check
    // of its own.
    if (result == ResultCode::CompileError)
        QVERIFY2(message.contains(QStringLiteral("SyntaxError")), qPrintable(message));
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestJudgedLanguages)
#include "tst_judgedlanguages.moc"
