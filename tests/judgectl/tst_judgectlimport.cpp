/*
 * Runs judgectl's problem import, export and set commands through JudgectlHarness and reads back
 * what they store: the problem row, with columns indexed by the JudgeSchema constants, and the
 * test data archive in its data column, decoded by TestDataArchive. Every test builds its own
 * harness on the stack, so each works on a fresh database. The static helpers fetch a row by
 * number, read its manifest, list its test names, prefix the subcommand and count the
 * problem_changes rows. Refusals are checked for leaving the snapshot unchanged, and round trips
 * export a problem and import it again under another number to compare both copies.
 */
#include "judgectlharness.h"
#include "judgeschema.h"
#include "testdataarchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QtTest>

using namespace JudgeSchema;

// problem import and export through the real program: every format, the
// statement as the pages get it, the test data archive as the judge reads
// it, and nothing stored when anything fails.
class TestJudgectlImport : public QObject
{
    Q_OBJECT

private slots:
    void ownFormatStatementKeepsFormulasAndImages();
    void ownFormatCheckerAndOrder();
    void ownFormatInteractiveAndMultiPass_data();
    void ownFormatInteractiveAndMultiPass();
    void kattisPackage_data();
    void interactiveAndMultiPass_data();
    void interactiveAndMultiPass();
    void kattisPackage();
    void kattisOutputValidator();
    void kattisLatexOnlyStatement();
    void fpsFileWithTwoItems();
    void limitsFromTheCommandLine();
    void brokenImportsStoreNothing_data();
    void brokenImportsStoreNothing();
    void numbersAndReplacing();
    void samplesAreEscapedForThePage();
    void exportThenImportGivesTheSameProblem_data();
    void exportThenImportGivesTheSameProblem();
    void exportRefusesAFolderInUse();
    void problemSetChangesOnlyWhatIsGiven();
    void problemSetRefusals_data();
    void problemSetRefusals();
    void exportedFolderReplacesItsProblem();
    void replaceRefusesWhenItCannotTell_data();
    void replaceRefusesWhenItCannotTell();

private:
    static QVariantList problem(const JudgectlHarness& harness, int id);
    static TestDataManifest manifest(const JudgectlHarness& harness, int id);
    static QStringList testNames(const TestDataManifest& manifest);
    static CommandResult import(const JudgectlHarness& harness, const QStringList& arguments);
    static CommandResult setProblem(const JudgectlHarness& harness, const QStringList& arguments);
    static int changesNoted(const JudgectlHarness& harness, int id);
};

// select * keeps the column order the JudgeSchema constants index; QList::value(0) gives an empty
// list when no row exists, so lookups on a missing problem give invalid values instead of failing
// here.
QVariantList TestJudgectlImport::problem(const JudgectlHarness& harness, int id)
{
    const QList<QVariantList> rows =
        harness.query(QStringLiteral("select * from problem where id=?"), {id});
    return rows.value(0);
}

// A manifest that cannot be read only raises a warning and yields a default manifest, so the
// test's own comparisons are what fail.
TestDataManifest TestJudgectlImport::manifest(const JudgectlHarness& harness, int id)
{
    TestDataManifest result;
    QString error;
    if (!TestDataArchive::readManifest(problem(harness, id).value(ProblemData).toByteArray(),
                                       &result, &error))
        qWarning("%s", qPrintable(error));
    return result;
}

QStringList TestJudgectlImport::testNames(const TestDataManifest& manifest)
{
    QStringList names;
    for (const TestCase& test : manifest.tests)
        names.append(test.name);
    return names;
}

CommandResult TestJudgectlImport::import(const JudgectlHarness& harness,
                                         const QStringList& arguments)
{
    // Every argument follows "problem import", so several paths and options can go into one run.
    return harness.run(QStringList{QStringLiteral("problem"), QStringLiteral("import")}
                       + arguments);
}

CommandResult TestJudgectlImport::setProblem(const JudgectlHarness& harness,
                                             const QStringList& arguments)
{
    return harness.run(QStringList{QStringLiteral("problem"), QStringLiteral("set")} + arguments);
}

// Counts the change records for one problem; import leaves some and each successful set adds one.
int TestJudgectlImport::changesNoted(const JudgectlHarness& harness, int id)
{
    return harness
        .scalar(QStringLiteral("select count(*) from problem_changes where problem=?"), {id})
        .toInt();
}

void TestJudgectlImport::ownFormatStatementKeepsFormulasAndImages()
{
    JudgectlHarness harness;
    QVERIFY(harness.init());
    const CommandResult result =
        import(harness, {JudgectlHarness::fixture(QStringLiteral("own-math"))});
    QCOMPARE(result.exitCode, 0);
    // The summary line gives number, title, test count, time and memory limit, in that order.
    QVERIFY2(result.out.startsWith(
                 QStringLiteral("1001\tMath, and a picture\t11 tests\t1500 ms\t64 MB\t")),
             qPrintable(result.out));
    const QVariantList row = problem(harness, 1001);
    const QString description = row.value(ProblemDesc).toString();
    // The description is stored as HTML: math keeps its dollar signs with < escaped inside it, and
    // markup around it becomes tags.
    QVERIFY2(description.contains(
                 QStringLiteral("Compare $a&lt;b$ and $x_1 + y_1$ <em>carefully</em>.")),
             qPrintable(description));
    QVERIFY(description.contains(QStringLiteral("$$\\sum_{i=1}^{n} a_i &gt; 0$$")));
    // Dollar signs inside code and before prices are not taken as math.
    QVERIFY(description.contains(QStringLiteral("<code>$not math$</code>")));
    QVERIFY(description.contains(QStringLiteral("prices like $5 and $6 stay text")));
    QFile figure(JudgectlHarness::fixture(QStringLiteral("own-math/statement/figure.png")));
    QVERIFY(figure.open(QIODevice::ReadOnly));
    // The image is inlined as a data URL holding the base64 of the file itself, so the page needs
    // no separate file.
    QVERIFY(description.contains(QStringLiteral("<img src=\"data:image/png;base64,")
                                 + QString::fromLatin1(figure.readAll().toBase64()) + '"'));
    // Unlike the description, the input section is stored as written, with a raw < and list
    // markers.
    QCOMPARE(row.value(ProblemInput).toString(),
             QStringLiteral("Two numbers $a$ and $b$ with $a<b$.\n\n- first line\n- second line"));
    QCOMPARE(row.value(ProblemOutput).toString(), QStringLiteral("One number."));
    QCOMPARE(row.value(ProblemTips).toString(), QStringLiteral("Think twice."));
    QCOMPARE(row.value(ProblemSampleInput).toString(), QStringLiteral("1 2\n"));
    QCOMPARE(row.value(ProblemSampleOutput).toString(), QStringLiteral("3\n"));
    QCOMPARE(row.value(ProblemTimeLimit).toInt(), 1500);
    QCOMPARE(row.value(ProblemMemoryLimit).toInt(), 64);
    const TestDataManifest tests = manifest(harness, 1001);
    // Samples come first, then tests in numeric order: tests/10 follows tests/9.
    QCOMPARE(testNames(tests),
             (QStringList{"samples/1", "tests/1", "tests/2", "tests/3", "tests/4", "tests/5",
                          "tests/6", "tests/7", "tests/8", "tests/9", "tests/10"}));
    QVERIFY(tests.tests.first().sample);
    QVERIFY(!tests.tests.at(1).sample);
    QCOMPARE(tests.checker.kind, CheckerSpec::Tokens);
    // A tolerance given for the token checker is kept as a flag and its value.
    QCOMPARE(tests.checker.flags, (QStringList{"float_tolerance", "1e-6"}));
    const QMap<QString, QByteArray> files = archiveFiles(row.value(ProblemData).toByteArray());
    // Archive paths are "tests/" plus the test name plus .in or .ans.
    QCOMPARE(files.value(QStringLiteral("tests/tests/10.in")), QByteArray("0 0\n"));
    QCOMPARE(files.value(QStringLiteral("tests/tests/10.ans")), QByteArray("0\n"));
}

void TestJudgectlImport::ownFormatCheckerAndOrder()
{
    JudgectlHarness harness;
    QVERIFY(harness.init());
    QCOMPARE(import(harness, {JudgectlHarness::fixture(QStringLiteral("own-checker"))}).exitCode,
             0);
    const TestDataManifest tests = manifest(harness, 1001);
    // b before a is the order the folder gives, not the alphabet; each test keeps its own weight.
    QCOMPARE(testNames(tests), (QStringList{"tests/b", "tests/a"}));
    QCOMPARE(tests.tests.first().weight, 3);
    QCOMPARE(tests.tests.last().weight, 1);
    QCOMPARE(tests.checker.kind, CheckerSpec::Testlib);
    QCOMPARE(tests.checker.source, QStringLiteral("checker/check.cpp"));
    QCOMPARE(tests.checker.language, QStringLiteral("c++"));
    const QMap<QString, QByteArray> files =
        archiveFiles(problem(harness, 1001).value(ProblemData).toByteArray());
    // Files beside the checker source are carried into the archive as well.
    QCOMPARE(files.value(QStringLiteral("checker/helper.h")), QByteArray("// helper\n"));
    QCOMPARE(problem(harness, 1001).value(ProblemDesc).toString(),
             QStringLiteral("<p>Any answer the checker likes.</p>\n"));
}

void TestJudgectlImport::ownFormatInteractiveAndMultiPass_data()
{
    QTest::addColumn<QByteArray>("checker");
    QTest::addColumn<bool>("interactive");
    QTest::addColumn<int>("passes");
    QTest::newRow("interactive") << QByteArray("interactive=true\n") << true << 1;
    QTest::newRow("multi-pass") << QByteArray("passes=3\n") << false << 3;
    QTest::newRow("both") << QByteArray("interactive=true\npasses=2\n") << true << 2;
    // Saying interactive=false and passes=1 outright must store the same as a plain checker would.
    QTest::newRow("neither, said") << QByteArray("interactive=false\npasses=1\n") << false << 1;
}

// The folder format says in problem.ini what a package says in its
// problem.yaml; an export writes it back, so the problem survives a round trip.
void TestJudgectlImport::ownFormatInteractiveAndMultiPass()
{
    QFETCH(QByteArray, checker);
    QFETCH(bool, interactive);
    QFETCH(int, passes);
    JudgectlHarness harness;
    QVERIFY(harness.init());
    // The checker folder is copied file by file under guess/, keeping relative paths, before its
    // problem.ini is replaced.
    const QDir fixture(JudgectlHarness::fixture(QStringLiteral("own-checker")));
    QDirIterator files(fixture.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        QFile source(file);
        QVERIFY(source.open(QIODevice::ReadOnly));
        harness.writeFile("guess/" + fixture.relativeFilePath(file), source.readAll());
    }
    // An icpc checker, then the row's interactive and passes lines.
    harness.writeFile(QStringLiteral("guess/problem.ini"),
                      "[problem]\ntitle=Guess\n[checker]\nkind=icpc\nsource=check.cpp\n" + checker);
    const CommandResult result = import(harness, {harness.path(QStringLiteral("guess"))});
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    // None of these settings may draw a warning.
    QCOMPARE(result.err.count(QStringLiteral("warning")), 0);
    const TestDataManifest tests = manifest(harness, 1001);
    QCOMPARE(tests.checker.kind, CheckerSpec::IcpcValidator);
    QCOMPARE(tests.checker.interactive, interactive);
    QCOMPARE(tests.checker.passes, passes);

    // The exported folder is imported as 9000, and both flags must come back unchanged.
    QCOMPARE(harness
                 .run({QStringLiteral("problem"), QStringLiteral("export"), "1001",
                       harness.path(QStringLiteral("out"))})
                 .exitCode,
             0);
    QCOMPARE(import(harness, {harness.path(QStringLiteral("out")), QStringLiteral("--id"),
                              QStringLiteral("9000")})
                 .exitCode,
             0);
    QCOMPARE(manifest(harness, 9000).checker.interactive, interactive);
    QCOMPARE(manifest(harness, 9000).checker.passes, passes);
}

void TestJudgectlImport::kattisPackage_data()
{
    // The same package as a folder, as a zip with a top folder, as a kpp with files at its root,
    // and as a zip with a __MACOSX entry that the import must skip; all four must store the same
    // problem.
    QTest::addColumn<QString>("packaging");
    QTest::newRow("folder") << "folder";
    QTest::newRow("zip with its folder") << "zip";
    QTest::newRow("kpp without a folder") << "kpp";
    QTest::newRow("zip made on a Mac") << "mac";
}

void TestJudgectlImport::kattisPackage()
{
    QFETCH(QString, packaging);
    JudgectlHarness harness;
    QVERIFY(harness.init());
    QString path = JudgectlHarness::fixture(QStringLiteral("kattis-groups"));
    if (packaging == QLatin1String("zip")) {
        // The third argument is the path prefix inside the archive; an empty prefix puts the files
        // at its root.
        QVERIFY(harness.zipFolder(path, harness.path(QStringLiteral("groupsum.zip")),
                                  QStringLiteral("groupsum/")));
        path = harness.path(QStringLiteral("groupsum.zip"));
    } else if (packaging == QLatin1String("mac")) {
        QVERIFY(harness.zipFolder(
            path, harness.path(QStringLiteral("groupsum.zip")), QStringLiteral("groupsum/"),
            {{QStringLiteral("__MACOSX/groupsum/._problem.yaml"), QByteArray("\0\5\26\7", 4)}}));
        path = harness.path(QStringLiteral("groupsum.zip"));
    } else if (packaging == QLatin1String("kpp")) {
        QVERIFY(harness.zipFolder(path, harness.path(QStringLiteral("groupsum.kpp")), QString()));
        path = harness.path(QStringLiteral("groupsum.kpp"));
    }
    const CommandResult result = import(harness, {path});
    QCOMPARE(result.exitCode, 0);
    // Folders the import does not use are named on the error stream.
    QVERIFY2(result.err.contains(QStringLiteral("not used: submissions/, input_validators/")),
             qPrintable(result.err));
    const QVariantList row = problem(harness, 1001);
    QCOMPARE(row.value(ProblemTitle).toString(), QStringLiteral("Group Sum"));
    QCOMPARE(row.value(ProblemTimeLimit).toInt(), 2500);
    QCOMPARE(row.value(ProblemMemoryLimit).toInt(), 512);
    QCOMPARE(row.value(ProblemDesc).toString(),
             QStringLiteral("<p>Add the numbers; $n \\le 10$.</p>\n"));
    QCOMPARE(row.value(ProblemInput).toString(), QStringLiteral("A line with $n$ numbers."));
    QCOMPARE(row.value(ProblemOutput).toString(), QStringLiteral("Their sum."));
    QCOMPARE(row.value(ProblemTips).toString(), QStringLiteral("Be exact."));
    QCOMPARE(row.value(ProblemSampleInput).toString(), QStringLiteral("1 2\n"));
    const TestDataManifest tests = manifest(harness, 1001);
    // Samples first, then the secret tests in path order, groups included.
    QCOMPARE(testNames(tests), (QStringList{"samples/1", "tests/group1/1", "tests/group1/2",
                                            "tests/group2/10", "tests/group2/9", "tests/top"}));
    // group2/10 comes before group2/9: package tests sort by path text, unlike the numeric order
    // of the folder format.
    QVERIFY(tests.tests.first().sample);
    QCOMPARE(tests.checker.kind, CheckerSpec::Tokens);
    // The package's checker settings become the same three flags the token checker takes.
    QCOMPARE(tests.checker.flags, (QStringList{"float_tolerance", "1e-6", "case_sensitive"}));
}

void TestJudgectlImport::kattisOutputValidator()
{
    JudgectlHarness harness;
    QVERIFY(harness.init());
    QCOMPARE(
        import(harness, {JudgectlHarness::fixture(QStringLiteral("kattis-validator"))}).exitCode,
        0);
    const QVariantList row = problem(harness, 1001);
    // The Chinese statement is chosen, and the name in its language.
    QCOMPARE(row.value(ProblemTitle).toString(), QStringLiteral("差不多就行"));
    QVERIFY(
        row.value(ProblemDesc).toString().contains(QStringLiteral("输出一个接近 $\\pi$ 的数。")));
    QVERIFY(row.value(ProblemDesc)
                .toString()
                .contains(QStringLiteral("<img src=\"data:image/png;base64,")));
    QCOMPARE(row.value(ProblemInput).toString(), QStringLiteral("没有输入。"));
    // Limits come from the package: 500 ms and 1024 MB.
    QCOMPARE(row.value(ProblemTimeLimit).toInt(), 500);
    QCOMPARE(row.value(ProblemMemoryLimit).toInt(), 1024);
    const TestDataManifest tests = manifest(harness, 1001);
    QCOMPARE(tests.checker.kind, CheckerSpec::IcpcValidator);
    QCOMPARE(tests.checker.source, QStringLiteral("checker/validate.cpp"));
    QCOMPARE(tests.checker.language, QStringLiteral("c++"));
    QCOMPARE(tests.checker.flags, (QStringList{"float_tolerance", "1e-3"}));
    const QMap<QString, QByteArray> files = archiveFiles(row.value(ProblemData).toByteArray());
    // The validator's header goes into the archive next to its source.
    QCOMPARE(files.value(QStringLiteral("checker/validate.h")), QByteArray("// shared helpers\n"));
    QVERIFY(files.value(QStringLiteral("checker/validate.cpp")).contains("return 42;"));
}

void TestJudgectlImport::kattisLatexOnlyStatement()
{
    JudgectlHarness harness;
    QVERIFY(harness.init());
    const CommandResult result =
        import(harness, {JudgectlHarness::fixture(QStringLiteral("kattis-latex"))});
    QCOMPARE(result.exitCode, 0);
    // Everything in it is converted: no warning about LaTeX.
    QVERIFY2(!result.err.contains(QStringLiteral("LaTeX")), qPrintable(result.err));
    // Without a limit in the package the import uses 1000 ms and says so, naming the option.
    QVERIFY(result.err.contains(QStringLiteral("no time limit given; 1000 ms (give --time MS)")));
    const QVariantList row = problem(harness, 1001);
    QCOMPARE(row.value(ProblemTitle).toString(), QStringLiteral("Old Problem"));
    QCOMPARE(
        row.value(ProblemDesc).toString(),
        QStringLiteral("<p>Given $n$ stones, where $a&lt;b$.</p>\n<p>Second paragraph.</p>\n"));
    QCOMPARE(row.value(ProblemInput).toString(), QStringLiteral("One integer $n$."));
    QCOMPARE(row.value(ProblemOutput).toString(), QStringLiteral("The answer."));
    QCOMPARE(row.value(ProblemTimeLimit).toInt(), 1000);

    // The second import of the same package becomes 1002; with --time it takes that limit and
    // warns no more.
    const CommandResult timed =
        import(harness, {JudgectlHarness::fixture(QStringLiteral("kattis-latex")),
                         QStringLiteral("--time"), QStringLiteral("3000")});
    QCOMPARE(timed.exitCode, 0);
    QVERIFY(!timed.err.contains(QStringLiteral("no time limit")));
    QCOMPARE(problem(harness, 1002).value(ProblemTimeLimit).toInt(), 3000);
}

void TestJudgectlImport::fpsFileWithTwoItems()
{
    JudgectlHarness harness;
    QVERIFY(harness.init());
    // --id 3001 numbers the first item; the second item becomes 3002.
    const CommandResult result =
        import(harness, {JudgectlHarness::fixture(QStringLiteral("fps/two-items.xml")),
                         QStringLiteral("--id"), QStringLiteral("3001")});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.err.contains(QStringLiteral("not used: <source>, <solution>")),
             qPrintable(result.err));
    const QVariantList first = problem(harness, 3001);
    QCOMPARE(first.value(ProblemTitle).toString(), QStringLiteral("两数之和"));
    QCOMPARE(first.value(ProblemTimeLimit).toInt(), 500);  // unit ms
    QCOMPARE(first.value(ProblemMemoryLimit).toInt(), 64); // 65536 kb
    const QString description = first.value(ProblemDesc).toString();
    // The uploaded image is inlined as base64 data, and no /upload/image path is left in the text.
    QVERIFY2(description.contains(QStringLiteral("<img src=\"data:image/png;base64,iVBORw0KGgo")),
             qPrintable(description));
    QVERIFY(!description.contains(QStringLiteral("/upload/image")));
    QVERIFY(description.contains(QStringLiteral("求 $a+b$")));
    // &nbsp; stays a no-break space: the page shows it as the author wrote it.
    QCOMPARE(first.value(ProblemInput).toString(), QStringLiteral("两个整数\u00a0a, b"));
    // The tips section keeps its < unescaped.
    QCOMPARE(first.value(ProblemTips).toString(), QStringLiteral("注意 < 号"));
    // Samples are stored without a trailing newline here.
    QCOMPARE(first.value(ProblemSampleInput).toString(), QStringLiteral("1 2"));
    QCOMPARE(first.value(ProblemSampleOutput).toString(), QStringLiteral("3"));
    const TestDataManifest firstTests = manifest(harness, 3001);
    QCOMPARE(testNames(firstTests), (QStringList{"samples/1", "tests/1", "tests/2"}));
    // An item without a special judge gets the line checker.
    QCOMPARE(firstTests.checker.kind, CheckerSpec::Lines);
    const QMap<QString, QByteArray> firstFiles =
        archiveFiles(first.value(ProblemData).toByteArray());
    QCOMPARE(firstFiles.value(QStringLiteral("tests/tests/2.in")), QByteArray("5 6\n"));
    QCOMPARE(firstFiles.value(QStringLiteral("tests/tests/2.ans")), QByteArray("11\n"));

    const QVariantList second = problem(harness, 3002);
    QCOMPARE(second.value(ProblemTitle).toString(), QStringLiteral("Any Permutation"));
    QCOMPARE(second.value(ProblemTimeLimit).toInt(), 1500); // 1.5, seconds by default
    QCOMPARE(second.value(ProblemMemoryLimit).toInt(), 128);
    const TestDataManifest secondTests = manifest(harness, 3002);
    QCOMPARE(secondTests.checker.kind, CheckerSpec::FpsSpecialJudge);
    QCOMPARE(secondTests.checker.language, QStringLiteral("c++"));
    QCOMPARE(secondTests.checker.source, QStringLiteral("checker/spj.cpp"));
    // The special judge source is stored in the archive under the path the manifest names.
    QVERIFY(archiveFiles(second.value(ProblemData).toByteArray())
                .value(QStringLiteral("checker/spj.cpp"))
                .startsWith("#include <cstdio>"));
}

void TestJudgectlImport::interactiveAndMultiPass_data()
{
    QTest::addColumn<QByteArray>("yaml");
    QTest::addColumn<bool>("interactive");
    QTest::addColumn<int>("passes");
    // Both the older validation key and the newer type key are covered.
    QTest::newRow("legacy interactive")
        << QByteArray("name: Guess\nvalidation: custom interactive\n") << true << 1;
    QTest::newRow("newer interactive")
        << QByteArray("problem_format_version: 2023-07-draft\nname: Guess\ntype: interactive\n")
        << true << 1;
    // A multi-pass problem without a pass limit gets 2 passes.
    QTest::newRow("legacy multi-pass, default passes")
        << QByteArray("name: Passes\nvalidation: custom multi-pass\n") << false << 2;
    QTest::newRow("newer multi-pass, its pass limit")
        << QByteArray("problem_format_version: 2023-07-draft\nname: Passes\n"
                      "type: [multi-pass]\nlimits:\n  validation_passes: 4\n")
        << false << 4;
    // Both types at once: interactive, with the default 2 passes.
    QTest::newRow("interactive and multi-pass")
        << QByteArray("problem_format_version: 2023-07-draft\nname: Both\n"
                      "type: [interactive, multi-pass]\n")
        << true << 2;
}

void TestJudgectlImport::interactiveAndMultiPass()
{
    QFETCH(QByteArray, yaml);
    QFETCH(bool, interactive);
    QFETCH(int, passes);
    JudgectlHarness harness;
    QVERIFY(harness.init());
    // The package with the validator, its problem.yaml replaced.
    const QDir fixture(JudgectlHarness::fixture(QStringLiteral("kattis-validator")));
    QDirIterator files(fixture.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        QFile source(file);
        QVERIFY(source.open(QIODevice::ReadOnly));
        harness.writeFile("package/" + fixture.relativeFilePath(file), source.readAll());
    }
    harness.writeFile(QStringLiteral("package/problem.yaml"), yaml);
    const CommandResult result = import(harness, {harness.path(QStringLiteral("package")),
                                                  QStringLiteral("--id"), QStringLiteral("4001")});
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    const TestDataManifest tests = manifest(harness, 4001);
    QCOMPARE(tests.checker.kind, CheckerSpec::IcpcValidator);
    QCOMPARE(tests.checker.source, QStringLiteral("checker/validate.cpp"));
    QCOMPARE(tests.checker.interactive, interactive);
    QCOMPARE(tests.checker.passes, passes);
}

void TestJudgectlImport::limitsFromTheCommandLine()
{
    JudgectlHarness harness;
    QVERIFY(harness.init());
    // The limits given on the command line apply to every problem of the run: both FPS items and
    // the folder.
    QCOMPARE(import(harness,
                    {JudgectlHarness::fixture(QStringLiteral("fps/two-items.xml")),
                     JudgectlHarness::fixture(QStringLiteral("own-math")), QStringLiteral("--time"),
                     QStringLiteral("777"), QStringLiteral("--memory"), QStringLiteral("99")})
                 .exitCode,
             0);
    QCOMPARE(
        harness.query(QStringLiteral("select id, timelimit, memorylimit from problem order by id")),
        (QList<QVariantList>{{1001, 777, 99}, {1002, 777, 99}, {1003, 777, 99}}));
    // 1003 is the folder, imported after both items of the FPS file.
    QCOMPARE(problem(harness, 1003).value(ProblemTitle).toString(),
             QStringLiteral("Math, and a picture"));
}

void TestJudgectlImport::brokenImportsStoreNothing_data()
{
    // A path beginning with @ names a folder or file this test makes in the harness folder; any
    // other path is a fixture.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    // Each message carries the file, and where it has one the line, that the import found wrong.
    QTest::newRow("test without answer")
        << "kattis-broken"
        << "kattis-broken/data/secret/g/2.in: the test has no answer file g/2.ans";
    QTest::newRow("not YAML") << "kattis-badyaml"
                              << "kattis-badyaml/problem.yaml:4:1: end of sequence flow not found";
    QTest::newRow("interactive without validator")
        << "kattis-interactive"
        << "kattis-interactive/problem.yaml: an interactive or multi-pass problem needs its "
           "output validator, and the package has none";
    QTest::newRow("malformed XML")
        << "fps/malformed.xml"
        << "malformed.xml:10: <description> of item 2 (\"Broken\"): Opening and ending tag mismatch (line 11";
    QTest::newRow("unknown unit")
        << "fps/bad-unit.xml"
        << "bad-unit.xml:5: <time_limit unit=\"hours\"> of item 1 (\"Slow\")";
    QTest::newRow("unpaired tests") << "fps/unpaired.xml"
                                    << "2 <test_input> and 1 <test_output>";
    QTest::newRow("no description") << "@no-description"
                                    << "no statement/description.md";
    QTest::newRow("bad time limit") << "@bad-limit"
                                    << "problem.ini:3: time_limit \"soon\" is not a whole number";
    QTest::newRow("interactive plain checker")
        << "@interactive-lines"
        << "problem.ini:4: interactive and multi-pass problems need kind=icpc";
    QTest::newRow("interactive, a bad word")
        << "@interactive-maybe"
        << "problem.ini:6: interactive \"maybe\" is neither true nor false";
    QTest::newRow("no passes") << "@no-passes"
                               << "problem.ini:6: passes \"0\" is not a whole number from 1 to 100";
    QTest::newRow("missing image") << "@missing-image"
                                   << "statement/description.md: the image \"gone.png\" is missing";
    QTest::newRow("image outside") << "@escaping-image"
                                   << "the image \"../../secret.png\" lies outside the package";
    QTest::newRow("nothing there") << "@missing"
                                   << "does not exist";
    QTest::newRow("not a package") << "@plain-file"
                                   << "not a problem folder, a zip of one, or an FPS XML file";
}

// Every row imports a good problem and then a broken one in a single run, and nothing of either
// may be stored.
void TestJudgectlImport::brokenImportsStoreNothing()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
    JudgectlHarness harness;
    QVERIFY(harness.init());
    // A problem already in the database makes the snapshot non-empty and the next free number
    // 1002.
    QCOMPARE(import(harness, {JudgectlHarness::fixture(QStringLiteral("own-checker"))}).exitCode,
             0);
    const QByteArray ini = "[problem]\ntitle=Made here\n";
    harness.writeFile(QStringLiteral("no-description/problem.ini"), ini);
    harness.writeFile(QStringLiteral("bad-limit/problem.ini"),
                      "[problem]\ntitle=Late\ntime_limit=soon\n");
    harness.writeFile(QStringLiteral("bad-limit/statement/description.md"), "Late.\n");
    harness.writeFile(QStringLiteral("interactive-lines/problem.ini"),
                      "[problem]\ntitle=Guess\n[checker]\ninteractive=true\n");
    // Each of the three folders that names a checker source gets that source and a statement, so
    // only its problem.ini is wrong.
    const QByteArray validated = "[problem]\ntitle=Guess\n[checker]\nkind=icpc\nsource=v.cpp\n";
    for (const QString folder : {"interactive-lines", "interactive-maybe", "no-passes"}) {
        harness.writeFile(folder + "/statement/description.md", "Guess.\n");
        harness.writeFile(folder + "/checker/v.cpp", "int main() { return 42; }\n");
    }
    harness.writeFile(QStringLiteral("interactive-maybe/problem.ini"),
                      validated + "interactive=maybe\n");
    harness.writeFile(QStringLiteral("no-passes/problem.ini"), validated + "passes=0\n");
    harness.writeFile(QStringLiteral("missing-image/problem.ini"), ini);
    harness.writeFile(QStringLiteral("missing-image/statement/description.md"), "![x](gone.png)\n");
    harness.writeFile(QStringLiteral("escaping-image/problem.ini"), ini);
    harness.writeFile(QStringLiteral("escaping-image/statement/description.md"),
                      "![x](../../secret.png)\n");
    // The file really exists outside the package, so the refusal comes from where the path leads,
    // not from a missing file.
    harness.writeFile(QStringLiteral("secret.png"), "\x89PNG\r\n\x1a\n");
    harness.writeFile(QStringLiteral("plain-file"), "just text\n");
    // @missing is never written, so its path does not exist.
    const QString target = path.startsWith(QLatin1Char('@')) ? harness.path(path.mid(1))
                                                             : JudgectlHarness::fixture(path);
    // Taken after every folder is written, so only the import could change it.
    const QString before = harness.snapshot();
    // A good problem first: it must not be stored either.
    const CommandResult result =
        import(harness, {JudgectlHarness::fixture(QStringLiteral("own-math")), target});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QVERIFY(result.err.contains(QStringLiteral("nothing was imported")));
    QCOMPARE(result.out, QString());
    QCOMPARE(harness.snapshot(), before);
}

void TestJudgectlImport::numbersAndReplacing()
{
    JudgectlHarness harness;
    QVERIFY(harness.init());
    const QString math = JudgectlHarness::fixture(QStringLiteral("own-math"));
    const QString checked = JudgectlHarness::fixture(QStringLiteral("own-checker"));
    // Without --id the first import gets 1001 and the one after --id 7000 gets 7001, one past the
    // highest number.
    QCOMPARE(import(harness, {math}).exitCode, 0);
    QCOMPARE(import(harness, {math, QStringLiteral("--id"), QStringLiteral("7000")}).exitCode, 0);
    QCOMPARE(import(harness, {math}).exitCode, 0);
    QCOMPARE(harness.query(QStringLiteral("select id from problem order by id")),
             (QList<QVariantList>{{1001}, {7000}, {7001}}));

    // Counters on 7000, to see whether a replacement keeps them.
    QVERIFY(harness.execute(
        QStringLiteral("update problem set accepted=4, submitted=9 where id=7000")));
    const QString before = harness.snapshot();
    // The run numbers two problems from 6999: 6999 is free but 7000 is taken, and the whole run is
    // refused before anything is stored.
    const CommandResult taken =
        import(harness, {checked, math, QStringLiteral("--id"), QStringLiteral("6999")});
    QCOMPARE(taken.exitCode, 1);
    QVERIFY2(taken.err.contains(QStringLiteral("problem 7000 exists")), qPrintable(taken.err));
    QCOMPARE(harness.snapshot(), before);

    // --replace on a number in use swaps title and tests but keeps the counters 4 and 9.
    QCOMPARE(import(harness, {checked, QStringLiteral("--id"), QStringLiteral("7000"),
                              QStringLiteral("--replace")})
                 .exitCode,
             0);
    const QVariantList row = problem(harness, 7000);
    QCOMPARE(row.value(ProblemTitle).toString(), QStringLiteral("Checked"));
    QCOMPARE(row.value(ProblemAccepted).toInt(), 4);
    QCOMPARE(row.value(ProblemSubmitted).toInt(), 9);
    QCOMPARE(testNames(manifest(harness, 7000)), (QStringList{"tests/b", "tests/a"}));
}

void TestJudgectlImport::samplesAreEscapedForThePage()
{
    JudgectlHarness harness;
    QVERIFY(harness.init());
    harness.writeFile(QStringLiteral("angles/problem.ini"), "[problem]\ntitle=Angles\n");
    // A text statement: paragraphs split at blank lines and every special character escaped.
    harness.writeFile(QStringLiteral("angles/statement/description.txt"),
                      "Compare a<b & c.\n\nSecond.\n");
    harness.writeFile(QStringLiteral("angles/samples/1.in"), "a<b & c\n");
    harness.writeFile(QStringLiteral("angles/samples/1.ans"), "<yes>\n");
    QCOMPARE(import(harness, {harness.path(QStringLiteral("angles"))}).exitCode, 0);
    const QVariantList row = problem(harness, 1001);
    // Samples are stored escaped for the page.
    QCOMPARE(row.value(ProblemSampleInput).toString(), QStringLiteral("a&lt;b &amp; c\n"));
    QCOMPARE(row.value(ProblemSampleOutput).toString(), QStringLiteral("&lt;yes&gt;\n"));
    QCOMPARE(row.value(ProblemDesc).toString(),
             QStringLiteral("<p>Compare a&lt;b &amp; c.</p>\n<p>Second.</p>\n"));
    // The judge gets the bytes themselves.
    QCOMPARE(archiveFiles(row.value(ProblemData).toByteArray())
                 .value(QStringLiteral("tests/samples/1.in")),
             QByteArray("a<b & c\n"));
}

void TestJudgectlImport::exportThenImportGivesTheSameProblem_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("id");
    QTest::newRow("own format, formulas and image") << "own-math" << 1001;
    QTest::newRow("own format, checker and order") << "own-checker" << 1001;
    QTest::newRow("kattis, groups in path order") << "kattis-groups" << 1001;
    QTest::newRow("kattis, output validator") << "kattis-validator" << 1001;
    QTest::newRow("fps, images") << "fps/two-items.xml" << 1001;
    QTest::newRow("fps, special judge") << "fps/two-items.xml" << 1002;
}

void TestJudgectlImport::exportThenImportGivesTheSameProblem()
{
    QFETCH(QString, path);
    QFETCH(int, id);
    JudgectlHarness harness;
    QVERIFY(harness.init());
    QCOMPARE(import(harness, {JudgectlHarness::fixture(path)}).exitCode, 0);
    const CommandResult exported =
        harness.run({QStringLiteral("problem"), QStringLiteral("export"), QString::number(id),
                     harness.path(QStringLiteral("out"))});
    QCOMPARE(exported.exitCode, 0);
    const CommandResult again = import(harness, {harness.path(QStringLiteral("out")),
                                                 QStringLiteral("--id"), QStringLiteral("9000")});
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(again.err.count(QStringLiteral("warning")), 0);
    const QVariantList original = problem(harness, id);
    const QVariantList copy = problem(harness, 9000);
    // Every column from the title up to the data column is compared as text; the archives are
    // compared file by file.
    for (int column = ProblemTitle; column < ProblemData; ++column)
        QCOMPARE(copy.value(column).toString(), original.value(column).toString());
    QCOMPARE(archiveFiles(copy.value(ProblemData).toByteArray()),
             archiveFiles(original.value(ProblemData).toByteArray()));
}

// An export must not write into a folder that already holds files.
void TestJudgectlImport::exportRefusesAFolderInUse()
{
    JudgectlHarness harness;
    QVERIFY(harness.init());
    QCOMPARE(import(harness, {JudgectlHarness::fixture(QStringLiteral("own-checker"))}).exitCode,
             0);
    harness.writeFile(QStringLiteral("busy/keep.txt"), "mine\n");
    const CommandResult result =
        harness.run({QStringLiteral("problem"), QStringLiteral("export"), QStringLiteral("1001"),
                     harness.path(QStringLiteral("busy"))});
    QCOMPARE(result.exitCode, 1);
    QVERIFY(result.err.contains(QStringLiteral("exists and is not empty")));
    // The folder still holds only its own file.
    QCOMPARE(QDir(harness.path(QStringLiteral("busy")))
                 .entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{QStringLiteral("keep.txt")});
    // A missing problem is refused with 1.
    const CommandResult missing =
        harness.run({QStringLiteral("problem"), QStringLiteral("export"), QStringLiteral("4242"),
                     harness.path(QStringLiteral("new"))});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY(missing.err.contains(QStringLiteral("there is no problem 4242")));
}

void TestJudgectlImport::problemSetChangesOnlyWhatIsGiven()
{
    JudgectlHarness harness;
    QVERIFY(harness.init());
    QCOMPARE(import(harness, {JudgectlHarness::fixture(QStringLiteral("own-checker"))}).exitCode,
             0);
    // Counters set on every problem, to see that set leaves them alone.
    QVERIFY(harness.execute(QStringLiteral("update problem set accepted=2, submitted=5")));
    const QVariantList before = problem(harness, 1001);
    const int notedAtImport = changesNoted(harness, 1001);
    // The import itself already noted changes for the problem.
    QVERIFY(notedAtImport > 0);

    const CommandResult limits = setProblem(harness, {"1001", "--time", "2500", "--memory", "128"});
    QCOMPARE(limits.exitCode, 0);
    QCOMPARE(limits.out, QString());
    // Both limits in one call: the old and new values of each are reported, and only one change is
    // noted.
    QVERIFY2(limits.err.contains(
                 QStringLiteral("time limit 1000 ms -> 2500 ms; memory limit 256 MB -> 128 MB")),
             qPrintable(limits.err));
    QVariantList after = problem(harness, 1001);
    QCOMPARE(after.value(ProblemTimeLimit).toInt(), 2500);
    QCOMPARE(after.value(ProblemMemoryLimit).toInt(), 128);
    QCOMPARE(changesNoted(harness, 1001), notedAtImport + 1);

    // Blanks around the new title are trimmed before it is stored and reported.
    const CommandResult title = setProblem(harness, {"1001", "--title", "  Checked, again  "});
    QCOMPARE(title.exitCode, 0);
    QVERIFY2(title.err.contains(QStringLiteral("title \"Checked\" -> \"Checked, again\"")),
             qPrintable(title.err));
    after = problem(harness, 1001);
    QCOMPARE(after.value(ProblemTitle).toString(), QStringLiteral("Checked, again"));
    QCOMPARE(after.value(ProblemTimeLimit).toInt(), 2500);
    QCOMPARE(changesNoted(harness, 1001), notedAtImport + 2);
    // Everything else stays as it was: statement, counters, test data.
    for (int column = ProblemDesc; column <= ProblemData; ++column) {
        if (column != ProblemTimeLimit && column != ProblemMemoryLimit)
            QCOMPARE(after.value(column), before.value(column));
    }
    // The data column of the list line varies, so the expected line takes it from the actual
    // output and compares all the rest.
    const QStringList listed = harness.run({QStringLiteral("problem"), QStringLiteral("list")})
                                   .out.split(QLatin1Char('\n'))
                                   .filter(QStringLiteral("1001\t"));
    QCOMPARE(listed, QStringList{QStringLiteral("1001\t2500 ms\t128 MB\t2/5\t%1\tChecked, again")
                                     .arg(listed.value(0).section(QLatin1Char('\t'), 4, 4))});
}

void TestJudgectlImport::problemSetRefusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    // An unknown problem gives 1; every malformed argument gives 2.
    QTest::newRow("unknown problem")
        << QStringList{"4242", "--time", "2000"} << 1 << "there is no problem 4242";
    QTest::newRow("not a number") << QStringList{"A", "--time", "2000"} << 2
                                  << "\"A\" is not a problem number";
    QTest::newRow("nothing to change")
        << QStringList{"1001"} << 2
        << "nothing to change: give --time MS, --memory MB or --title TEXT";
    // Time takes 1 to 600000 ms and memory 1 to 1048576 MB; any text that is not a whole number is
    // refused, a unit suffix included.
    QTest::newRow("time zero") << QStringList{"1001", "--time", "0"} << 2
                               << "--time takes a whole number from 1 to 600000, not \"0\"";
    QTest::newRow("time too long")
        << QStringList{"1001", "--time", "600001"} << 2
        << "--time takes a whole number from 1 to 600000, not \"600001\"";
    QTest::newRow("time in seconds") << QStringList{"1001", "--time", "2s"} << 2
                                     << "--time takes a whole number from 1 to 600000, not \"2s\"";
    QTest::newRow("memory negative")
        << QStringList{"1001", "--memory", "-5"} << 2
        << "--memory takes a whole number from 1 to 1048576, not \"-5\"";
    // A valid time does not survive a bad memory value: the call changes nothing.
    QTest::newRow("valid time, bad memory")
        << QStringList{"1001", "--time", "3000", "--memory", "lots"} << 2
        << "--memory takes a whole number from 1 to 1048576, not \"lots\"";
    QTest::newRow("empty title") << QStringList{"1001", "--title", "   "} << 2
                                 << "--title takes a title, not an empty text";
    // The position counts from 1: the line break is the second character.
    QTest::newRow("two-line title")
        << QStringList{"1001", "--title", "A\nB"} << 2
        << "--title must be one line of text without control characters (U+000a at position 2)";
}

void TestJudgectlImport::problemSetRefusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    JudgectlHarness harness;
    QVERIFY(harness.init());
    QCOMPARE(import(harness, {JudgectlHarness::fixture(QStringLiteral("own-checker"))}).exitCode,
             0);
    const QString before = harness.snapshot();
    // Refusals must not note a change either.
    const int noted = changesNoted(harness, 1001);

    const CommandResult result = setProblem(harness, arguments);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QCOMPARE(result.out, QString());
    QCOMPARE(harness.snapshot(), before);
    QCOMPARE(changesNoted(harness, 1001), noted);
}

void TestJudgectlImport::exportedFolderReplacesItsProblem()
{
    JudgectlHarness harness;
    QVERIFY(harness.init());
    const QString math = JudgectlHarness::fixture(QStringLiteral("own-math"));
    const QString checked = JudgectlHarness::fixture(QStringLiteral("own-checker"));
    QCOMPARE(import(harness, {math, checked}).exitCode, 0);
    // Counters on 1002 show that a replacement through the exported folder keeps them.
    QVERIFY(harness.execute(
        QStringLiteral("update problem set accepted=3, submitted=7 where id=1002")));
    const QString out = harness.path(QStringLiteral("out"));
    QCOMPARE(
        harness.run({QStringLiteral("problem"), QStringLiteral("export"), "1002", out}).exitCode,
        0);
    const QVariantList other = problem(harness, 1001);
    // The export records the problem's number in problem.ini under problem/id.
    QSettings ini(out + QStringLiteral("/problem.ini"), QSettings::IniFormat);
    QCOMPARE(ini.value(QStringLiteral("problem/id")).toInt(), 1002);

    // The organiser edits the folder and imports it over its problem.
    ini.setValue(QStringLiteral("problem/time_limit"), 3000);
    ini.setValue(QStringLiteral("problem/title"), QStringLiteral("Checked twice"));
    // sync() writes the edits to the file before judgectl reads it.
    ini.sync();
    // --replace without --id takes the number recorded in the folder, here 1002.
    const CommandResult replaced = import(harness, {out, QStringLiteral("--replace")});
    QCOMPARE(replaced.exitCode, 0);
    QVERIFY2(replaced.out.startsWith(QStringLiteral("1002\tChecked twice\t")),
             qPrintable(replaced.out));
    QCOMPARE(replaced.err.count(QStringLiteral("warning")), 0);
    QCOMPARE(harness.query(QStringLiteral("select id from problem order by id")),
             (QList<QVariantList>{{1001}, {1002}}));
    const QVariantList row = problem(harness, 1002);
    QCOMPARE(row.value(ProblemTitle).toString(), QStringLiteral("Checked twice"));
    QCOMPARE(row.value(ProblemTimeLimit).toInt(), 3000);
    QCOMPARE(row.value(ProblemAccepted).toInt(), 3);
    QCOMPARE(row.value(ProblemSubmitted).toInt(), 7);
    QCOMPARE(testNames(manifest(harness, 1002)), (QStringList{"tests/b", "tests/a"}));
    // The other problem is untouched, row for row.
    QCOMPARE(problem(harness, 1001), other);

    // Without --replace the folder is a new problem, as before.
    const CommandResult added = import(harness, {out});
    QCOMPARE(added.exitCode, 0);
    QVERIFY2(added.out.startsWith(QStringLiteral("1003\t")), qPrintable(added.out));
    // --id chooses the number whatever the folder records.
    QCOMPARE(import(harness, {math, QStringLiteral("--id"), QStringLiteral("1003"),
                              QStringLiteral("--replace")})
                 .exitCode,
             0);
    QCOMPARE(problem(harness, 1003).value(ProblemTitle).toString(),
             problem(harness, 1001).value(ProblemTitle).toString());
}

void TestJudgectlImport::replaceRefusesWhenItCannotTell_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("message");
    // A package records no number, a recorded number has no problem, or two folders record the
    // same one.
    QTest::newRow("a package records no number")
        << "kattis"
        << "records no problem number, so --replace cannot tell which problem it "
           "replaces; --id N names the problem";
    QTest::newRow("the recorded problem is gone")
        << "removed"
        << "records problem 1002, which does not exist; import it without "
           "--replace to add it, or give --id N";
    QTest::newRow("two folders record one problem")
        << "twice"
        << "both record problem 1001; import one of them, or give --id N";
}

void TestJudgectlImport::replaceRefusesWhenItCannotTell()
{
    QFETCH(QString, what);
    QFETCH(QString, message);
    JudgectlHarness harness;
    QVERIFY(harness.init());
    QCOMPARE(import(harness, {JudgectlHarness::fixture(QStringLiteral("own-math")),
                              JudgectlHarness::fixture(QStringLiteral("own-checker"))})
                 .exitCode,
             0);
    const QString first = harness.path(QStringLiteral("first"));
    const QString second = harness.path(QStringLiteral("second"));
    // 1001 is exported to first and 1002 to second; each case then starts from these two folders.
    for (const auto& [id, folder] : {std::pair{1001, first}, std::pair{1002, second}})
        QCOMPARE(harness
                     .run({QStringLiteral("problem"), QStringLiteral("export"), QString::number(id),
                           folder})
                     .exitCode,
                 0);
    QStringList paths;
    if (what == QLatin1String("kattis")) {
        // The folder can be replaced, but the package in the same run cannot, so the run is
        // refused whole.
        paths = QStringList{first, JudgectlHarness::fixture(QStringLiteral("kattis-groups"))};
    } else if (what == QLatin1String("removed")) {
        QCOMPARE(
            harness.run({QStringLiteral("problem"), QStringLiteral("remove"), "1002"}).exitCode, 0);
        paths = QStringList{second};
    } else {
        // A copy of the first folder's problem.ini: it names problem 1001.
        QVERIFY(QFile::remove(second + QStringLiteral("/problem.ini")));
        QVERIFY(QFile::copy(first + QStringLiteral("/problem.ini"),
                            second + QStringLiteral("/problem.ini")));
        paths = QStringList{first, second};
    }
    const QString before = harness.snapshot();

    // Every case runs with --replace and must store nothing.
    const CommandResult result = import(harness, paths + QStringList{QStringLiteral("--replace")});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QVERIFY(result.err.contains(QStringLiteral("nothing was imported")));
    QCOMPARE(result.out, QString());
    QCOMPARE(harness.snapshot(), before);
}

// Builds main() on a QCoreApplication.
QTEST_GUILESS_MAIN(TestJudgectlImport)
#include "tst_judgectlimport.moc"
