/*
 * Runs judgectl end to end through JudgectlHarness, each test in its own scratch folder. The tests
 * check exit codes, messages on stdout and stderr, the SQLite judge database the program creates
 * and the INI settings store it writes. Each data-driven slot has a _data partner that adds one
 * row per case, and QtTest runs the slot once per row. The cases expect exit code 0 for success, 1
 * when a correct command fails and 2 for a wrong command line. Most tests run init first, because
 * the other commands need a judge database named in the store.
 */
#include "judgectlharness.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

// The command line as a whole, the judge database it creates and the
// settings store it writes: init, settings, compilers, --help and the
// failures every command shares.
class TestJudgectlCli : public QObject
{
    Q_OBJECT

private slots:
    void everyCommandHasHelp_data();
    void everyCommandHasHelp();
    void generalHelpNamesTheSettingsStore();
    void wrongCommandLines_data();
    void wrongCommandLines();
    void unusableDatabase_data();
    void unusableDatabase();

    void initCreatesAJudgeDatabase();
    void initDefaultsToJudgeDbHere();
    void initNeverOverwrites();

    void settingsSetWritesWhatTheReadersRead_data();
    void settingsSetWritesWhatTheReadersRead();
    void settingsSetRefusesBadValues_data();
    void settingsSetRefusesBadValues();
    void settingsShowPrintsEveryKey();

    void compilersDetectOnThisMachine();
    void compilersDetectKeepsLanguageNumbers();
    void compilersDetectWithoutAnyCompiler();
    void compilersOffer();
};

// One row per command, named by its words. Splitting "problem import" on spaces gives the two
// arguments the test passes before --help.
void TestJudgectlCli::everyCommandHasHelp_data()
{
    QTest::addColumn<QStringList>("words");
    for (const char* words : {"init",           "problem import",  "problem list",
                              "problem show",   "problem export",  "problem remove",
                              "match set",      "match show",      "match clear",
                              "user add",       "user passwd",     "user remove",
                              "user import",    "user list",       "compilers detect",
                              "compilers list", "compilers offer", "settings show",
                              "settings set",   "rejudge",         "match list",
                              "match unfreeze", "results export",  "submissions export",
                              "backup"})
        QTest::newRow(words) << QString::fromLatin1(words).split(QLatin1Char(' '));
}

void TestJudgectlCli::everyCommandHasHelp()
{
    QFETCH(QStringList, words);
    JudgectlHarness harness;
    const CommandResult result = harness.run(words + QStringList{QStringLiteral("--help")});
    QCOMPARE(result.exitCode, 0);
    // For "user add", for example, the output must start with exactly "Usage: judgectl [--db FILE]
    // user add".
    QVERIFY2(
        result.out.startsWith(QStringLiteral("Usage: judgectl [--db FILE] ") + words.join(' ')),
        qPrintable(result.out));
    QVERIFY(result.out.contains(QStringLiteral("--db FILE")));
    // Asking for help must not create the default judge.db in the working folder.
    QVERIFY(!QFile::exists(harness.databasePath()));
}

void TestJudgectlCli::generalHelpNamesTheSettingsStore()
{
    JudgectlHarness harness;
    const CommandResult result = harness.run({QStringLiteral("--help")});
    QCOMPARE(result.exitCode, 0);
    // The help text must contain the store path that follows from the redirected XDG_CONFIG_HOME,
    // so the program derives it from the environment.
    QVERIFY2(result.out.contains(harness.storeFile()), qPrintable(result.out));
    QVERIFY(result.out.contains(QStringLiteral("XDG_CONFIG_HOME")));
    QVERIFY(result.out.contains(QStringLiteral("problem import")));
}

void TestJudgectlCli::wrongCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Each row pairs arguments with text that stderr must contain; every row expects exit code 2.
    QTest::newRow("no command") << QStringList() << "Usage: judgectl";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << "unknown command 'frobnicate'";
    QTest::newRow("group without command") << QStringList{"problem"} << "'problem' needs a command";
    QTest::newRow("unknown subcommand")
        << QStringList{"user", "delete", "x"} << "unknown command 'user delete'";
    QTest::newRow("missing argument") << QStringList{"problem", "show"} << "too few arguments";
    QTest::newRow("extra argument")
        << QStringList{"user", "add", "a", "b"} << "unexpected argument \"b\"";
    QTest::newRow("not a number") << QStringList{"problem", "show", "abc"}
                                  << "\"abc\" is not a problem number";
    // The bad value is a command-line error (exit 2) even though the problem source "x" does not
    // exist either.
    QTest::newRow("bad option value")
        << QStringList{"problem", "import", "x", "--time", "fast"} << "--time takes a whole number";
    QTest::newRow("unknown option")
        << QStringList{"match", "show", "--colour"} << "Unknown option 'colour'";
    QTest::newRow("option before command")
        << QStringList{"--force", "problem", "list"} << "unknown option --force before the command";
}

void TestJudgectlCli::wrongCommandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    JudgectlHarness harness;
    // With the database in place, a failure can only come from the command line.
    QVERIFY(harness.init());
    const CommandResult result = harness.run(arguments);
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
}

void TestJudgectlCli::unusableDatabase_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Without init the store names no database, and the message must point to judgectl init.
    QTest::newRow("store names none") << "" << QStringList{"problem", "list"} << "judgectl init";
    QTest::newRow("missing file") << "" << QStringList{"--db", "nope.db", "match", "show"}
                                  << "nope.db does not exist";
    QTest::newRow("not a database")
        << "text" << QStringList{"--db", "other.db", "user", "list"} << "not a SQLite database";
    QTest::newRow("other database") << "sqlite" << QStringList{"--db", "other.db", "user", "list"}
                                    << "is not a judge database (it has no table \"users\")";
}

void TestJudgectlCli::unusableDatabase()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    JudgectlHarness harness;
    if (setup == QLatin1String("text"))
        harness.writeFile(QStringLiteral("other.db"), QByteArray(4096, 'x'));
    if (setup == QLatin1String("sqlite")) {
        // The test opens its own named connection and removes it before the run, so the program is
        // the only user of the file.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(harness.path(QStringLiteral("other.db")));
        QVERIFY(db.open());
        QSqlQuery(db).exec(QStringLiteral("create table notes (x text)"));
        db.close();
        // Assigning an empty handle drops db's hold on the connection, so removeDatabase does not
        // find it still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }
    const CommandResult result = harness.run(arguments);
    // Every row expects 1, not 2: the command line is correct but the database cannot be used.
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    // Checked in every row: the program must never create a database file it was only asked to
    // open.
    QVERIFY(!QFile::exists(harness.path(QStringLiteral("nope.db"))));
}

void TestJudgectlCli::initCreatesAJudgeDatabase()
{
    JudgectlHarness harness;
    // Runs init directly instead of harness.init(), because its stderr must name the database
    // path.
    const CommandResult result = harness.run({QStringLiteral("init"), harness.databasePath()});
    QCOMPARE(result.exitCode, 0);
    QVERIFY(result.err.contains(harness.databasePath()));
    QCOMPARE(harness.scalar(QStringLiteral("pragma journal_mode")).toString(),
             QStringLiteral("wal"));
    const QList<QVariantList> columns = harness.query(QStringLiteral("pragma table_info(problem)"));
    QStringList names;
    for (const QVariantList& column : columns)
        names.append(column.at(1).toString());
    // Only the first twelve columns are fixed, in this order; more may follow.
    QCOMPARE(names.mid(0, 12),
             (QStringList{"id", "title", "desc", "input", "output", "sampleinput", "sampleoutput",
                          "tips", "memorylimit", "timelimit", "accepted", "submitted"}));
    // Each table must appear exactly once in sqlite_master. The table name is the failure message.
    for (const char* table : {"users", "solution", "match", "judge_messages", "judge_workers"})
        QVERIFY2(harness.scalar(QStringLiteral("select count(*) from sqlite_master where name=?"),
                                {QString::fromLatin1(table)})
                         .toInt()
                     == 1,
                 table);
    QCOMPARE(harness.store()->value(QStringLiteral("General/database")).toString(),
             harness.databasePath());
}

void TestJudgectlCli::initDefaultsToJudgeDbHere()
{
    JudgectlHarness harness;
    // Without a path, init creates judge.db in the working folder, which the harness sets to the
    // scratch folder.
    QCOMPARE(harness.run({QStringLiteral("init")}).exitCode, 0);
    QVERIFY(QFile::exists(harness.databasePath()));
    QCOMPARE(harness.store()->value(QStringLiteral("General/database")).toString(),
             harness.databasePath());
    // Relative paths are stored absolute, so programs started elsewhere find the file.
    QCOMPARE(harness.run({QStringLiteral("init"), QStringLiteral("second.db")}).exitCode, 0);
    QCOMPARE(harness.store()->value(QStringLiteral("General/database")).toString(),
             harness.path(QStringLiteral("second.db")));
}

void TestJudgectlCli::initNeverOverwrites()
{
    JudgectlHarness harness;
    harness.writeFile(QStringLiteral("judge.db"), "precious");
    const CommandResult result = harness.run({QStringLiteral("init"), harness.databasePath()});
    // The refusal must leave the file unchanged, byte for byte, and write no store at all.
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(QStringLiteral("never overwrites")), qPrintable(result.err));
    QFile file(harness.databasePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("precious"));
    QVERIFY(!QFile::exists(harness.storeFile()));
    // A path whose folder is missing also fails with 1; the folder is not created.
    const CommandResult noFolder =
        harness.run({QStringLiteral("init"), harness.path(QStringLiteral("missing/judge.db"))});
    QCOMPARE(noFolder.exitCode, 1);
    QVERIFY(noFolder.err.contains(QStringLiteral("does not exist")));
}

void TestJudgectlCli::settingsSetWritesWhatTheReadersRead_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // The expected store value, compared as text, so 3 and "3" count as equal.
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("admin") << "admin"
                           << "主考官" << QVariant(QStringLiteral("主考官"));
    QTest::newRow("match mode") << "match_mode"
                                << "3" << QVariant(3);
    // Zero is accepted, while the negative interval in settingsSetRefusesBadValues is not.
    QTest::newRow("interval") << "interval_second"
                              << "0" << QVariant(0);
    // The key may be given with its group. The checks below expect the bare name everywhere.
    QTest::newRow("group prefix") << "General/interval_second"
                                  << "45" << QVariant(45);
}

void TestJudgectlCli::settingsSetWritesWhatTheReadersRead()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QVariant, stored);
    JudgectlHarness harness;
    QVERIFY(harness.init());
    const CommandResult result =
        harness.run({QStringLiteral("settings"), QStringLiteral("set"), key, value});
    QCOMPARE(result.exitCode, 0);
    // Takes the text after the last '/', so "General/interval_second" gives "interval_second", and
    // "admin" stays "admin".
    const QString name = key.section(QLatin1Char('/'), -1);
    // The bare key lands in QSettings' General group of the INI file.
    QCOMPARE(harness.store()->value(QStringLiteral("General/") + name).toString(),
             stored.toString());
    const CommandResult shown = harness.run({QStringLiteral("settings"), QStringLiteral("show")});
    // The keys as the README names them, without Qt's group.
    QVERIFY2(shown.out.contains(QStringLiteral("\n%1=%2\n").arg(name, stored.toString())),
             qPrintable(shown.out));
    // set also reports the new key=value on stderr.
    QVERIFY2(result.err.contains(QStringLiteral("%1=%2").arg(name, stored.toString())),
             qPrintable(result.err));
    QVERIFY(!shown.out.contains(QStringLiteral("General/")));
    QVERIFY(!result.err.contains(QStringLiteral("General/")));
}

void TestJudgectlCli::settingsSetRefusesBadValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // Bad values of known keys give 1; only the unknown key gives 2.
    QTest::newRow("mode not a number") << "match_mode"
                                       << "acm" << 1 << "whole number";
    QTest::newRow("negative interval") << "interval_second"
                                       << "-1" << 1 << "whole number";
    QTest::newRow("admin with a blank") << "admin"
                                        << "the boss" << 1 << "cannot be a user name";
    // The database key must name an existing file, and missing.db is not in the scratch folder.
    QTest::newRow("database elsewhere") << "database"
                                        << "missing.db" << 1 << "does not exist";
    QTest::newRow("unknown key") << "colour"
                                 << "red" << 2 << "cannot be set here";
}

void TestJudgectlCli::settingsSetRefusesBadValues()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    JudgectlHarness harness;
    QVERIFY(harness.init());
    // The store's bytes are compared before and after the run, so a refused set must not rewrite
    // the file, even with the same values.
    QFile store(harness.storeFile());
    QVERIFY(store.open(QIODevice::ReadOnly));
    const QByteArray before = store.readAll();
    store.close();
    // "--" ends the options, so a negative number is a value.
    const CommandResult result = harness.run(
        {QStringLiteral("settings"), QStringLiteral("set"), QStringLiteral("--"), key, value});
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QVERIFY(store.open(QIODevice::ReadOnly));
    QCOMPARE(store.readAll(), before);
}

void TestJudgectlCli::settingsShowPrintsEveryKey()
{
    JudgectlHarness harness;
    QVERIFY(harness.init());
    {
        // Writes straight into the real store, not a copy. The block's end destroys the QSettings,
        // which syncs the file before the program reads it.
        QSettings store(harness.storeFile(), QSettings::IniFormat);
        store.setValue(QStringLiteral("General/window_rect"), QStringLiteral("kept"));
    }
    const CommandResult result = harness.run({QStringLiteral("settings"), QStringLiteral("show")});
    QCOMPARE(result.exitCode, 0);
    // The first line is a comment naming the store path.
    QVERIFY(result.out.startsWith(QStringLiteral("# ") + harness.storeFile()));
    // init leaves admin and match_mode unset, so they are printed with their defaults, a tab and a
    // "# not set" note; match_mode is expected to default to 2.
    QVERIFY(result.out.contains(QStringLiteral("\nadmin=Tavrenok\t# not set: the default")));
    QVERIFY(result.out.contains(QStringLiteral("\nmatch_mode=2\t# not set")));
    // init set database, so its line ends at the path with no note.
    QVERIFY(result.out.contains(QStringLiteral("\ndatabase=") + harness.databasePath() + '\n'));
    // A key the program does not check is still shown, without its group.
    QVERIFY(result.out.contains(QStringLiteral("\nwindow_rect=kept")));
}

void TestJudgectlCli::compilersDetectOnThisMachine()
{
    // Uses the compilers installed on the machine, so the test is skipped unless both paths exist.
    if (!QFile::exists(QStringLiteral("/usr/bin/gcc"))
        || !QFile::exists(QStringLiteral("/usr/bin/python3")))
        QSKIP("gcc and python3 are installed by make deps; they are missing here");
    JudgectlHarness harness;
    const CommandResult result =
        harness.run({QStringLiteral("compilers"), QStringLiteral("detect")});
    QCOMPARE(result.exitCode, 0);
    const std::unique_ptr<QSettings> store = harness.store();
    // Compiler/size is the length of the QSettings array "Compiler". At least three entries are
    // needed because index 2 is checked.
    QVERIFY(store->value(QStringLiteral("Compiler/size")).toInt() >= 3);
    QCOMPARE(store->value(QStringLiteral("Compiler/0/name")).toString(), QStringLiteral("C (gcc)"));
    QCOMPARE(store->value(QStringLiteral("Compiler/0/location")).toString(),
             QStringLiteral("/usr/bin/gcc"));
    QCOMPARE(store->value(QStringLiteral("Compiler/0/type")).toInt(), 0);
    QVERIFY(store->value(QStringLiteral("Compiler/0/arguments"))
                .toString()
                .contains(QStringLiteral("-o {output} {source}")));
    QCOMPARE(store->value(QStringLiteral("Compiler/2/name")).toString(),
             QStringLiteral("Python 3"));
    QCOMPARE(store->value(QStringLiteral("Compiler/2/type")).toInt(), 1);
    QCOMPARE(store->value(QStringLiteral("Compiler/2/sourceExtension")).toString(),
             QStringLiteral("py"));
    // Compiler/valid holds, as strings, the indexes of the offered entries.
    QVERIFY(store->value(QStringLiteral("Compiler/valid"))
                .toStringList()
                .contains(QStringLiteral("2")));
    // In the printed list, the fields after the name are "yes" for a found program and then the
    // type, 1 here as in the store.
    QVERIFY(result.out.contains(QStringLiteral("Python 3\tyes\t1\t")));
}

void TestJudgectlCli::compilersDetectKeepsLanguageNumbers()
{
    JudgectlHarness harness;
    // Each fake program is a shell script holding only a shebang, made readable and executable for
    // the owner.
    for (const char* program :
         {"bin/gcc", "bin/python3", "bin/javac", "bin/java", "bin/kotlinc", "bin/node"}) {
        harness.writeFile(QString::fromLatin1(program), "#!/bin/sh\n");
        QFile(harness.path(QString::fromLatin1(program)))
            .setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    const CommandResult result =
        harness.run({QStringLiteral("compilers"), QStringLiteral("detect"),
                     QStringLiteral("--search"), harness.path(QStringLiteral("bin"))});
    QCOMPARE(result.exitCode, 0);
    const std::unique_ptr<QSettings> store = harness.store();
    const auto value = [&](const char* key) {
        return store->value(QStringLiteral("Compiler/") + QLatin1String(key)).toString();
    };
    const QString bin = harness.path(QStringLiteral("bin"));
    // C++, Rust and Go are missing: they keep their numbers without a
    // location; Pascal is missing at the end and left out.
    QCOMPARE(store->value(QStringLiteral("Compiler/size")).toInt(), 8);
    QCOMPARE(value("0/location"), bin + "/gcc");
    QCOMPARE(value("1/name"), QStringLiteral("C++ (g++)"));
    QCOMPARE(value("1/location"), QString());
    QCOMPARE(value("2/location"), bin + "/python3");
    QCOMPARE(value("5/location"), QString());
    // Only found entries are offered, in ascending order.
    QCOMPARE(store->value(QStringLiteral("Compiler/valid")).toStringList(),
             (QStringList{"0", "2", "3", "4", "7"}));
    // What the judge needs beside the command: syntax checks, the virtual
    // machine with its threads, the class name, the jar, the slow compiler.
    QCOMPARE(value("2/check"), bin + "/python3 -m py_compile {source}");
    QCOMPARE(value("7/check"), bin + "/node --check {source}");
    QCOMPARE(value("3/location"), bin + "/javac");
    // The run command starts with bin/java, not javac's location, and keeps placeholders for
    // memory, output and class name.
    QVERIFY2(value("3/run").startsWith(bin + "/java ") && value("3/run").contains("-Xmx{memory}m")
                 && value("3/run").endsWith("-cp {output} {name}"),
             qPrintable(value("3/run")));
    QCOMPARE(value("3/sourceName"), QStringLiteral("{class}"));
    QCOMPARE(store->value(QStringLiteral("Compiler/3/processes")).toInt(), 128);
    QCOMPARE(value("4/output"), QStringLiteral("{name}.jar"));
    QVERIFY(value("4/run").endsWith("-jar {output}"));
    QCOMPARE(store->value(QStringLiteral("Compiler/4/compileSeconds")).toInt(), 60);
    // Entries without such needs keep the store as it was.
    QVERIFY(!store->contains(QStringLiteral("Compiler/0/run")));
    QVERIFY(!store->contains(QStringLiteral("Compiler/0/processes")));
}

void TestJudgectlCli::compilersDetectWithoutAnyCompiler()
{
    JudgectlHarness harness;
    QVERIFY(QDir().mkpath(harness.path(QStringLiteral("empty"))));
    const CommandResult result =
        harness.run({QStringLiteral("compilers"), QStringLiteral("detect"),
                     QStringLiteral("--search"), harness.path(QStringLiteral("empty"))});
    // Finding nothing is a failure (exit 1) and writes no store file; none existed before, since
    // init was not run.
    QCOMPARE(result.exitCode, 1);
    QVERIFY(result.err.contains(QStringLiteral("found no compiler or interpreter")));
    QVERIFY(!QFile::exists(harness.storeFile()));
}

void TestJudgectlCli::compilersOffer()
{
    JudgectlHarness harness;
    for (const char* program : {"bin/gcc", "bin/python3"}) {
        harness.writeFile(QString::fromLatin1(program), "#!/bin/sh\n");
        QFile(harness.path(QString::fromLatin1(program)))
            .setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    // Only gcc and python3 exist, so entries 0 and 2 are found and entry 1 stays as an entry
    // without a location.
    QCOMPARE(harness
                 .run({QStringLiteral("compilers"), QStringLiteral("detect"),
                       QStringLiteral("--search"), harness.path(QStringLiteral("bin"))})
                 .exitCode,
             0);
    QCOMPARE(
        harness.run({QStringLiteral("compilers"), QStringLiteral("offer"), QStringLiteral("2,0")})
            .exitCode,
        0);
    // The order given on the command line, "2,0", is kept and not sorted.
    QCOMPARE(harness.store()->value(QStringLiteral("Compiler/valid")).toStringList(),
             (QStringList{"2", "0"}));
    // Entry 1 exists but has no location, so offering it fails with 1 and leaves valid unchanged.
    const CommandResult missing =
        harness.run({QStringLiteral("compilers"), QStringLiteral("offer"), QStringLiteral("1")});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY(missing.err.contains(QStringLiteral("no usable compiler number 1")));
    QCOMPARE(harness.store()->value(QStringLiteral("Compiler/valid")).toStringList(),
             (QStringList{"2", "0"}));
    const CommandResult listed = harness.run({QStringLiteral("compilers"), QStringLiteral("list")});
    // The list also shows entries without a location, with "no", type 0 and "(not found)".
    QVERIFY2(listed.out.contains(QStringLiteral("1\tC++ (g++)\tno\t0\t(not found)")),
             qPrintable(listed.out));
}

// QTEST_GUILESS_MAIN gives main a QCoreApplication, which is enough for QProcess and QtSql without
// a display.
QTEST_GUILESS_MAIN(TestJudgectlCli)
#include "tst_judgectlcli.moc"
