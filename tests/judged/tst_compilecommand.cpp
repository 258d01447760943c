/*
 * Tests the rules that turn a compiler entry into command lines. Argument text is split into words
 * much as a shell would, and the placeholders {source}, {output}, {dir}, {name} and {memory} are
 * filled from a ProgramPaths value. The source path is appended when the text never names it. The
 * tests also cover the compile, run and check commands built from an entry, which type numbers are
 * accepted, and how SourceName::forSubmission picks a Java class name from the submitted code.
 */
#include "compilecommand.h"
#include "sourcename.h"

#include <QtTest>

using CompileCommand::ProgramPaths;

namespace {

// The fields fill, in order, {source}, {output}, {dir} and {name}, as the expansion rows below
// show; the memory field is left at its default here.
const ProgramPaths paths{"/box/Main.c", "/box/Main", "/box", "Main"};

// Only the type, location and arguments are set; every other CompilerInfo field keeps its default,
// so the run, output and check templates start empty.
CompilerInfo entry(int type, const QString& location, const QString& arguments)
{
    CompilerInfo compiler;
    compiler.type = type;
    compiler.location = location;
    compiler.arguments = arguments;
    return compiler;
}

} // namespace

// How the judge reads a compiler entry's arguments (the rules written down
// in compilerinfo.h, which the organiser's tool relies on).
class TestCompileCommand : public QObject
{
    Q_OBJECT

private slots:
    void splitWords_data();
    void splitWords();
    void expandArguments_data();
    void expandArguments();
    void commands();
    void runtimeCommands();
    void javaClass_data();
    void javaClass();
};

void TestCompileCommand::splitWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");

    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("blanks only") << "  \t " << QStringList();
    QTest::newRow("plain") << "-O2  -o x" << QStringList{"-O2", "-o", "x"};
    QTest::newRow("quoted blank") << "-o \"my prog\"" << QStringList{"-o", "my prog"};
    // A quoted part joins with the characters around it into one word, and its quotes are dropped.
    QTest::newRow("quotes inside a word") << "-DNAME=\"a b\"c" << QStringList{"-DNAME=a bc"};
    // An empty pair of quotes still yields a word, an empty one, unlike blanks between words.
    QTest::newRow("empty quotes") << "a \"\" b" << QStringList{"a", "", "b"};
    QTest::newRow("backslash blank") << "my\\ prog" << QStringList{"my prog"};
    QTest::newRow("backslash quote") << "\\\"x\\\"" << QStringList{"\"x\""};
    // A quote that is never closed runs to the end of the text instead of failing.
    QTest::newRow("unterminated quote") << "a \"b c" << QStringList{"a", "b c"};
    // A backslash with nothing after it is kept as a literal character.
    QTest::newRow("trailing backslash") << "a\\" << QStringList{"a\\"};
    QTest::newRow("newlines and tabs") << "a\tb\nc" << QStringList{"a", "b", "c"};
}

void TestCompileCommand::splitWords()
{
    QFETCH(QString, text);
    QTEST(CompileCommand::splitWords(text), "words");
}

void TestCompileCommand::expandArguments_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QStringList>("expanded");

    // Splitting happens before expansion, so each placeholder fills exactly the word it stands in.
    QTest::newRow("C entry") << "-DONLINE_JUDGE -O2 -std=gnu11 -o {output} {source} -lm"
                             << QStringList{"-DONLINE_JUDGE", "-O2",         "-std=gnu11", "-o",
                                            "/box/Main",      "/box/Main.c", "-lm"};
    // No word names {source}, so the source path is added as the last word.
    QTest::newRow("source appended when not named")
        << "-O2 -o {output}" << QStringList{"-O2", "-o", "/box/Main", "/box/Main.c"};
    QTest::newRow("empty arguments") << "" << QStringList{"/box/Main.c"};
    QTest::newRow("inside a word") << "-I{dir}/include -o{output}"
                                   << QStringList{"-I/box/include", "-o/box/Main", "/box/Main.c"};
    QTest::newRow("name") << "-d {dir} {name}.class {source}"
                          << QStringList{"-d", "/box", "Main.class", "/box/Main.c"};
    // {source} inside a larger word still counts as named, so nothing is appended.
    QTest::newRow("source named inside a word counts")
        << "--file={source}" << QStringList{"--file=/box/Main.c"};
    // Only known names are replaced, and {src} does not count as naming the source, so the source
    // is still appended.
    QTest::newRow("unknown braces stay") << "{src} {source}" << QStringList{"{src}", "/box/Main.c"};
    QTest::newRow("repeated") << "{name}{name}" << QStringList{"MainMain", "/box/Main.c"};
    // The quotes are removed by splitting and the placeholder inside is still expanded.
    QTest::newRow("quoted placeholder") << "\"{source}\"" << QStringList{"/box/Main.c"};
}

void TestCompileCommand::expandArguments()
{
    QFETCH(QString, arguments);
    QTEST(CompileCommand::expandArguments(arguments, paths), "expanded");
}

void TestCompileCommand::commands()
{
    // A value that looks like a placeholder is not expanded a second time.
    const ProgramPaths odd{"/box/{dir}.c", "/box/out", "/box", "Main"};
    // Substitution is a single pass, so braces inside a substituted path stay as they are.
    QCOMPARE(CompileCommand::expandArguments("{source}", odd), QStringList{"/box/{dir}.c"});

    const CompilerInfo c = entry(0, "/usr/bin/gcc", "-o {output} {source}");
    // A compile command is the entry's location followed by its expanded arguments.
    QCOMPARE(CompileCommand::compileCommand(c, paths),
             (QStringList{"/usr/bin/gcc", "-o", "/box/Main", "/box/Main.c"}));
    // For type 0 the run command is the compiled output alone, and the arguments play no part.
    QCOMPARE(CompileCommand::runCommand(c, paths), QStringList{"/box/Main"});

    const ProgramPaths script{"/program/Main.py", "/program/Main", "/box", "Main"};
    const CompilerInfo python = entry(1, "/usr/bin/python3", "-S {source}");
    // For type 1 the interpreter runs with the expanded arguments, and {source} comes from the
    // paths given at run time, here /program rather than /box.
    QCOMPARE(CompileCommand::runCommand(python, script),
             (QStringList{"/usr/bin/python3", "-S", "/program/Main.py"}));
    const CompilerInfo bare = entry(1, "/usr/bin/python3", "");
    // With empty arguments the source is still appended, just as in expansion.
    QCOMPARE(CompileCommand::runCommand(bare, script),
             (QStringList{"/usr/bin/python3", "/program/Main.py"}));

    // Of the four values tried, only 0 and 1 are supported; 2 and -1 are refused.
    QVERIFY(CompileCommand::isSupportedType(0));
    QVERIFY(CompileCommand::isSupportedType(1));
    QVERIFY(!CompileCommand::isSupportedType(2));
    QVERIFY(!CompileCommand::isSupportedType(-1));
}

void TestCompileCommand::runtimeCommands()
{
    // Java: compiled to a directory of classes named after the class, run
    // by the virtual machine with the problem's memory as its heap.
    CompilerInfo java = entry(0, "/usr/bin/javac", "-encoding UTF-8 -d {output} {source}");
    // A run template replaces the default run command; {memory} takes the fifth ProgramPaths
    // field, so 256 becomes -Xmx256m.
    java.run = "/usr/bin/java -Xmx{memory}m -Xss64m -cp {output} {name}";
    ProgramPaths compile{"/box/Solver.java", "/box/Solver", "/box", "Solver", 256};
    QCOMPARE(CompileCommand::compileCommand(java, compile),
             (QStringList{"/usr/bin/javac", "-encoding", "UTF-8", "-d", "/box/Solver",
                          "/box/Solver.java"}));
    ProgramPaths run{"/program/Solver.java", "/program/Solver", "/box", "Solver", 256};
    QCOMPARE(
        CompileCommand::runCommand(java, run),
        (QStringList{"/usr/bin/java", "-Xmx256m", "-Xss64m", "-cp", "/program/Solver", "Solver"}));
    // With no output template the product is named after {name} alone.
    QCOMPARE(CompileCommand::productName(java, "Solver"), QStringLiteral("Solver"));

    // Kotlin: a jar, named by the entry.
    CompilerInfo kotlin = entry(0, "/usr/bin/kotlinc", "-include-runtime -d {output} {source}");
    // The output template is expanded too, so "Main" turns into "Main.jar".
    kotlin.output = "{name}.jar";
    kotlin.run = "/usr/bin/java -jar {output}";
    QCOMPARE(CompileCommand::productName(kotlin, "Main"), QStringLiteral("Main.jar"));

    // Python: a syntax check before the tests; an entry without one has none.
    CompilerInfo python = entry(1, "/usr/bin/python3", "{source}");
    // An entry with no check template yields an empty command, meaning no check is run.
    QCOMPARE(CompileCommand::checkCommand(python, run), QStringList());
    python.check = "/usr/bin/python3 -m py_compile {source}";
    // The check is expanded with whatever paths it is given, here the compile paths, so the source
    // is /box/Solver.java.
    QCOMPARE(CompileCommand::checkCommand(python, compile),
             (QStringList{"/usr/bin/python3", "-m", "py_compile", "/box/Solver.java"}));
    QCOMPARE(CompileCommand::checkCommand(java, compile), QStringList());
}

void TestCompileCommand::javaClass_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sourceName");

    // A sourceName of "{class}" makes the file name come from the code, here its public top-level
    // class.
    QTest::newRow("public class") << "import java.util.*;\npublic class Hello {\n"
                                     "  public static void main(String[] a) {}\n}\n"
                                  << "Hello"
                                  << "{class}";
    QTest::newRow("public final class after a helper")
        << "class Reader {}\npublic final class Solution { static void main(String[] a) {} }"
        << "Solution"
        << "{class}";
    // Only top-level declarations count: Inner is nested, so the class holding main is chosen.
    QTest::newRow("nested public class is not the file's")
        << "class Outer {\n  public class Inner {}\n  public static void main(String[] a) {}\n}"
        << "Outer"
        << "{class}";
    // Declarations inside comments and string literals are ignored.
    QTest::newRow("comments and strings are no declarations")
        << "// public class Fake\n/* public class Other */\nclass A {\n"
           "  String s = \"public class Quoted\";\n  public static void main(String[] x) {}\n}"
        << "A"
        << "{class}";
    // Without a public class, the class that declares main is chosen over the earlier helper.
    QTest::newRow("main in the second class")
        << "class Helper {}\nclass Runner { public static void main(String[] a) {} }\n"
        << "Runner"
        << "{class}";
    // With no class and no main, the declared type's name is still used.
    QTest::newRow("nothing to go by") << "interface Nothing {}\n"
                                      << "Nothing"
                                      << "{class}";
    // Empty code falls back to Main.
    QTest::newRow("empty") << ""
                           << "Main"
                           << "{class}";
    // An empty sourceName keeps Main whatever the code declares.
    QTest::newRow("other languages keep Main") << "public class Hello {}"
                                               << "Main"
                                               << "";
    // A configured name that is not a plain name falls back to Main.
    QTest::newRow("an odd configured name is refused") << ""
                                                       << "Main"
                                                       << "../x";
}

void TestCompileCommand::javaClass()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, sourceName);
    CompilerInfo compiler = entry(0, "/usr/bin/javac", "");
    compiler.sourceName = sourceName;
    QCOMPARE(SourceName::forSubmission(compiler, code), name);
}

QTEST_GUILESS_MAIN(TestCompileCommand)
#include "tst_compilecommand.moc"
