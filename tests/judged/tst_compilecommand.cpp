#include "compilecommand.h"

#include <QtTest>

using CompileCommand::ProgramPaths;

namespace {

const ProgramPaths paths{"/box/Main.c", "/box/Main", "/box", "Main"};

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
};

void TestCompileCommand::splitWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");

    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("blanks only") << "  \t " << QStringList();
    QTest::newRow("plain") << "-O2  -o x" << QStringList{"-O2", "-o", "x"};
    QTest::newRow("quoted blank") << "-o \"my prog\"" << QStringList{"-o", "my prog"};
    QTest::newRow("quotes inside a word") << "-DNAME=\"a b\"c" << QStringList{"-DNAME=a bc"};
    QTest::newRow("empty quotes") << "a \"\" b" << QStringList{"a", "", "b"};
    QTest::newRow("backslash blank") << "my\\ prog" << QStringList{"my prog"};
    QTest::newRow("backslash quote") << "\\\"x\\\"" << QStringList{"\"x\""};
    QTest::newRow("unterminated quote") << "a \"b c" << QStringList{"a", "b c"};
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

    QTest::newRow("C entry") << "-DONLINE_JUDGE -O2 -std=gnu11 -o {output} {source} -lm"
                             << QStringList{"-DONLINE_JUDGE", "-O2",         "-std=gnu11", "-o",
                                            "/box/Main",      "/box/Main.c", "-lm"};
    QTest::newRow("source appended when not named")
        << "-O2 -o {output}" << QStringList{"-O2", "-o", "/box/Main", "/box/Main.c"};
    QTest::newRow("empty arguments") << "" << QStringList{"/box/Main.c"};
    QTest::newRow("inside a word") << "-I{dir}/include -o{output}"
                                   << QStringList{"-I/box/include", "-o/box/Main", "/box/Main.c"};
    QTest::newRow("name") << "-d {dir} {name}.class {source}"
                          << QStringList{"-d", "/box", "Main.class", "/box/Main.c"};
    QTest::newRow("source named inside a word counts")
        << "--file={source}" << QStringList{"--file=/box/Main.c"};
    QTest::newRow("unknown braces stay") << "{src} {source}" << QStringList{"{src}", "/box/Main.c"};
    QTest::newRow("repeated") << "{name}{name}" << QStringList{"MainMain", "/box/Main.c"};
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
    QCOMPARE(CompileCommand::expandArguments("{source}", odd), QStringList{"/box/{dir}.c"});

    const CompilerInfo c = entry(0, "/usr/bin/gcc", "-o {output} {source}");
    QCOMPARE(CompileCommand::compileCommand(c, paths),
             (QStringList{"/usr/bin/gcc", "-o", "/box/Main", "/box/Main.c"}));
    QCOMPARE(CompileCommand::runCommand(c, paths), QStringList{"/box/Main"});

    const ProgramPaths script{"/program/Main.py", "/program/Main", "/box", "Main"};
    const CompilerInfo python = entry(1, "/usr/bin/python3", "-S {source}");
    QCOMPARE(CompileCommand::runCommand(python, script),
             (QStringList{"/usr/bin/python3", "-S", "/program/Main.py"}));
    const CompilerInfo bare = entry(1, "/usr/bin/python3", "");
    QCOMPARE(CompileCommand::runCommand(bare, script),
             (QStringList{"/usr/bin/python3", "/program/Main.py"}));

    QVERIFY(CompileCommand::isSupportedType(0));
    QVERIFY(CompileCommand::isSupportedType(1));
    QVERIFY(!CompileCommand::isSupportedType(2));
    QVERIFY(!CompileCommand::isSupportedType(-1));
}

QTEST_GUILESS_MAIN(TestCompileCommand)
#include "tst_compilecommand.moc"
