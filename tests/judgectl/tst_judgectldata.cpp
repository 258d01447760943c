/*
 * Runs the real judgectl program, through JudgectlHarness, against a judge database for the
 * problem commands, the match list and the user accounts, and checks exit codes, both output
 * streams and the rows left behind. init() builds a new harness before every test slot, so no test
 * sees another's problems, users or files. A refusal is proved harmless by comparing the harness
 * snapshot before and after the run. Across these tests an exit code of 1 means the database state
 * forbids the command and 2 means the arguments themselves are malformed. Stored passwords are
 * checked through PasswordHash::verify rather than by comparing text.
 */
#include "judgectlharness.h"

#include "passwordhash.h"

#include <QtTest>

// The problem list, the match list and the accounts through the real
// program on a real judge database.
class TestJudgectlData : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void problemListAndShow();
    void removeRefusesWhileSubmissionsExist();
    void removeForceTakesSubmissionsAndMatchEntry();

    void matchSetShowClear();
    void matchSetRefuses_data();
    void matchSetRefuses();

    void userAddGeneratesAPassword();
    void userAddWithPasswordFile();
    void userNamesFollowRegistration_data();
    void userNamesFollowRegistration();
    void userPasswdAndRemove();
    void userListMarksTheAdministratorAndDisabledAccounts();
    void userImportClassList();
    void userImportRefusesTheWholeList_data();
    void userImportRefusesTheWholeList();

private:
    QString passwordOf(const QString& name) const;
    bool holdsHashOf(const QString& name, const QByteArray& password) const;

    // Replaced in init() before each test slot; every test reaches the database and its files only
    // through this harness.
    std::unique_ptr<JudgectlHarness> m_harness;
};

// Qt Test calls init() before every test function, data-driven rows included, so each row also
// starts from an empty database.
void TestJudgectlData::init()
{
    m_harness = std::make_unique<JudgectlHarness>();
    QVERIFY(m_harness->init());
}

// Whether the account's row holds a salted hash of password, the form the
// registration page stores.
bool TestJudgectlData::holdsHashOf(const QString& name, const QByteArray& password) const
{
    // Both checks must hold: the "$y$" prefix rejects a row holding any other stored form before
    // verify is asked, and verify then proves the password matches that salted hash.
    const QByteArray stored = passwordOf(name).toLatin1();
    return stored.startsWith("$y$")
           && PasswordHash::verify(password, stored) == PasswordHash::Check::Match;
}

QString TestJudgectlData::passwordOf(const QString& name) const
{
    // Reads the pass column of the named account with the name bound as a parameter, so names with
    // quotes or non-ASCII characters need no escaping.
    return m_harness->scalar(QStringLiteral("select pass from users where user=?"), {name})
        .toString();
}

void TestJudgectlData::problemListAndShow()
{
    // One run imports both items of the FPS file and then the folder; numbering starts at 1001, so
    // the items become 1001 and 1002 and the folder 1003, the problem titled Checked below.
    QCOMPARE(m_harness
                 ->run({"problem", "import", JudgectlHarness::fixture("fps/two-items.xml"),
                        JudgectlHarness::fixture("own-checker")})
                 .exitCode,
             0);
    // The counters are written directly so the list can be seen to print them as
    // accepted/submitted, here 1/5.
    QVERIFY(m_harness->execute("update problem set accepted=1, submitted=5 where id=1002"));
    const CommandResult list = m_harness->run({"problem", "list"});
    QCOMPARE(list.exitCode, 0);
    const QStringList lines = list.out.split('\n', Qt::SkipEmptyParts);
    // A header line plus one line for each of the three problems; the data column varies, so only
    // the text around it is checked.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), QStringLiteral("id\ttime\tmemory\taccepted/submitted\tdata\ttitle"));
    QVERIFY2(lines.at(1).startsWith("1001\t500 ms\t64 MB\t0/0\t"), qPrintable(lines.at(1)));
    QVERIFY(lines.at(1).endsWith("\t两数之和"));
    QVERIFY(lines.at(2).startsWith("1002\t1500 ms\t128 MB\t1/5\t"));
    QVERIFY(lines.at(3).endsWith("\tChecked"));

    // With 1003 first in a list of two, show must report it as problem 1 of 2.
    QCOMPARE(m_harness->run({"match", "set", "1003,1002"}).exitCode, 0);
    const CommandResult show = m_harness->run({"problem", "show", "1003"});
    QCOMPARE(show.exitCode, 0);
    QVERIFY2(show.out.contains("title:\t\tChecked\n"), qPrintable(show.out));
    QVERIFY(show.out.contains("match:\t\tproblem 1 of 2\n"));
    QVERIFY(show.out.contains("checker:\ttestlib checker/check.cpp (c++)\n"));
    QVERIFY(show.out.contains("tests:\t\t2, "));
    QVERIFY(show.out.contains("  tests/b\tin 2 B, answer 2 B, weight 3\n"));
    // Problem 1002 is the FPS item with a special judge, so its checker line names the fps kind
    // and its sample is listed.
    const CommandResult spj = m_harness->run({"problem", "show", "1002"});
    QVERIFY(spj.out.contains("checker:\tfps checker/spj.cpp (c++)\n"));
    QVERIFY(spj.out.contains("  samples/1\tin 2 B, answer 6 B, sample\n"));
    // 1004 was never imported; show refuses with exit code 1 and a message on the error stream.
    const CommandResult missing = m_harness->run({"problem", "show", "1004"});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY(missing.err.contains("there is no problem 1004"));
}

void TestJudgectlData::removeRefusesWhileSubmissionsExist()
{
    QCOMPARE(
        m_harness->run({"problem", "import", JudgectlHarness::fixture("own-checker")}).exitCode, 0);
    // A submission written straight into solution makes removal need --force; result 4 is just
    // some stored verdict.
    QVERIFY(m_harness->execute(
        "insert into solution (code, uid, pid, lang, result) values ('x', 'amy', 1001, 0, 4)"));
    // The snapshot is taken after the submission is written, so equal snapshots afterwards prove
    // the refused remove changed nothing.
    const QString before = m_harness->snapshot();
    const CommandResult result = m_harness->run({"problem", "remove", "1001"});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains("problem 1001 has 1 submission(s); --force removes them"),
             qPrintable(result.err));
    QCOMPARE(m_harness->snapshot(), before);
}

void TestJudgectlData::removeForceTakesSubmissionsAndMatchEntry()
{
    // The same folder imported three times gives problems 1001, 1002 and 1003.
    QCOMPARE(m_harness
                 ->run({"problem", "import", JudgectlHarness::fixture("own-checker"),
                        JudgectlHarness::fixture("own-checker"),
                        JudgectlHarness::fixture("own-checker")})
                 .exitCode,
             0);
    // 1001 sits in the middle of the match list so the test can see it leave while the order of
    // the rest stays 1002,1003.
    QCOMPARE(m_harness->run({"match", "set", "1002,1001,1003"}).exitCode, 0);
    QVERIFY(m_harness->execute(
        "insert into solution (code, uid, pid) values ('a', 'amy', 1001), ('b', 'amy', 1002)"));
    // One judge message per solution, two in all; forcing the removal of 1001 must take its own
    // message and leave the other one.
    QVERIFY(m_harness->execute(
        "insert into judge_messages (solution, message) select id, 'error' from solution"));
    const CommandResult result = m_harness->run({"problem", "remove", "1001", "--force"});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.err.contains("with its 1 submission(s); it left the match list"),
             qPrintable(result.err));
    QCOMPARE(m_harness->query("select id from problem order by id"),
             (QList<QVariantList>{{1002}, {1003}}));
    QCOMPARE(m_harness->query("select pid from solution"), (QList<QVariantList>{{1002}}));
    QCOMPARE(m_harness->scalar("select count(*) from judge_messages").toInt(), 1);
    QCOMPARE(m_harness->scalar("select orderid from match").toString(),
             QStringLiteral("1002,1003"));
    // Without submissions nothing needs forcing; an emptied match list goes.
    QCOMPARE(m_harness->run({"match", "set", "1003"}).exitCode, 0);
    QCOMPARE(m_harness->run({"problem", "remove", "1003"}).exitCode, 0);
    // No match row remains, rather than a row with an empty orderid.
    QCOMPARE(m_harness->scalar("select count(*) from match").toInt(), 0);
}

void TestJudgectlData::matchSetShowClear()
{
    QCOMPARE(m_harness->run({"problem", "import", JudgectlHarness::fixture("fps/two-items.xml")})
                 .exitCode,
             0);
    // The two arguments are joined, so "1002," and "1001" become the single list 1002,1001 with no
    // empty entry between them.
    QCOMPARE(m_harness->run({"match", "set", "1002,", "1001"}).exitCode, 0);
    QCOMPARE(m_harness->query("select orderid from match"), (QList<QVariantList>{{"1002,1001"}}));
    QCOMPARE(m_harness->run({"match", "set", "1001"}).exitCode, 0);
    QCOMPARE(m_harness->query("select orderid from match"), (QList<QVariantList>{{"1001"}}));
    // The stored list is edited directly to hold a number with no problem and an entry that is not
    // a number, as show might meet in a damaged database.
    QVERIFY(m_harness->execute("update match set orderid='1001,77,x'"));
    const CommandResult show = m_harness->run({"match", "show"});
    QCOMPARE(show.exitCode, 0);
    // Only numeric entries are printed, the unknown one with a placeholder title; the entry x
    // appears neither here nor in the suggested command.
    QCOMPARE(show.out, QStringLiteral("1001\t两数之和\n77\t(no such problem)\n"));
    QVERIFY2(show.err.contains("\"1001,77,x\" has 1 part(s) that name no problem")
                 && show.err.contains("'judgectl match set 1001,77'"),
             qPrintable(show.err));
    QCOMPARE(m_harness->run({"match", "clear"}).exitCode, 0);
    QCOMPARE(m_harness->scalar("select count(*) from match").toInt(), 0);
    // With no list, show still exits 0, prints nothing on stdout and explains on the error stream.
    const CommandResult empty = m_harness->run({"match", "show"});
    QCOMPARE(empty.exitCode, 0);
    QCOMPARE(empty.out, QString());
    QVERIFY(empty.err.contains("no match problem list"));
}

// Unknown problems give exit code 1, a database matter; a duplicate, a non-number or an empty list
// give 2, malformed arguments.
void TestJudgectlData::matchSetRefuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing problem")
        << QStringList{"1001,1005,1006"} << 1 << "there is no problem 1005, 1006";
    QTest::newRow("twice") << QStringList{"1001,1002,1001"} << 2 << "problem 1001 is listed twice";
    QTest::newRow("not a number") << QStringList{"1001,abc"} << 2
                                  << "\"abc\" is not a problem number";
    QTest::newRow("nothing") << QStringList{","} << 2 << "no problem numbers";
}

void TestJudgectlData::matchSetRefuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QCOMPARE(m_harness->run({"problem", "import", JudgectlHarness::fixture("fps/two-items.xml")})
                 .exitCode,
             0);
    // Every row starts from the list 1002, and the last check proves the refused set left it
    // untouched.
    QCOMPARE(m_harness->run({"match", "set", "1002"}).exitCode, 0);
    const CommandResult result = m_harness->run(QStringList{"match", "set"} + arguments);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QCOMPARE(m_harness->query("select orderid from match"), (QList<QVariantList>{{"1002"}}));
}

void TestJudgectlData::userAddGeneratesAPassword()
{
    // Without a password file a password is generated and printed as name,password on stdout, the
    // only place it can be learned.
    const CommandResult result = m_harness->run({"user", "add", "李四"});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.out.startsWith("李四,"), qPrintable(result.out));
    const QByteArray password = result.out.trimmed().section(',', 1).toUtf8();
    // Twelve bytes once encoded as UTF-8.
    QCOMPARE(password.size(), 12);
    QVERIFY2(holdsHashOf("李四", password), qPrintable(passwordOf("李四")));
    const CommandResult other = m_harness->run({"user", "add", "wang_wu"});
    // A second account gets a different generated password.
    QVERIFY(other.out.trimmed().section(',', 1).toUtf8() != password);
    // Adding an existing name fails with 1, not 2: the name is valid, the database already holds
    // it.
    const CommandResult again = m_harness->run({"user", "add", "李四"});
    QCOMPARE(again.exitCode, 1);
    QVERIFY(again.err.contains("user 李四 exists"));
}

void TestJudgectlData::userAddWithPasswordFile()
{
    // Only the first line counts, and its CRLF ending is dropped; the second line must not become
    // part of the password.
    m_harness->writeFile("pw.txt", "pässwörd\r\nsecond line\n");
    const CommandResult result =
        m_harness->run({"user", "add", "amy", "--password-file", m_harness->path("pw.txt")});
    QCOMPARE(result.exitCode, 0);
    // A password given in a file is not echoed back.
    QCOMPARE(result.out, QString());
    QVERIFY2(holdsHashOf("amy", "pässwörd"), qPrintable(passwordOf("amy")));
    // "-" reads the password from standard input, given here as the harness run's second argument.
    const CommandResult piped =
        m_harness->run({"user", "add", "bob", "--password-file", "-"}, "from stdin\n");
    QCOMPARE(piped.exitCode, 0);
    QVERIFY2(holdsHashOf("bob", "from stdin"), qPrintable(passwordOf("bob")));
    // A file whose first line is empty is refused and no row is written.
    m_harness->writeFile("empty.txt", "\n");
    const CommandResult empty =
        m_harness->run({"user", "add", "cat", "--password-file", m_harness->path("empty.txt")});
    QCOMPARE(empty.exitCode, 1);
    QVERIFY(empty.err.contains("has no password on its first line"));
    QCOMPARE(m_harness->scalar("select count(*) from users where user='cat'").toInt(), 0);
    // No stored form holds a password with a zero byte whole.
    m_harness->writeFile("zero.txt", QByteArray("pass\0word\n", 10));
    const CommandResult zero =
        m_harness->run({"user", "add", "cat", "--password-file", m_harness->path("zero.txt")});
    QCOMPARE(zero.exitCode, 1);
    QVERIFY2(zero.err.contains("has a zero byte"), qPrintable(zero.err));
    QCOMPARE(m_harness->scalar("select count(*) from users where user='cat'").toInt(), 0);
}

void TestJudgectlData::userNamesFollowRegistration_data()
{
    // Each row is a name the registration rules refuse, the empty name included.
    QTest::addColumn<QString>("name");
    QTest::newRow("blank") << "two words";
    QTest::newRow("comma") << "a,b";
    QTest::newRow("markup") << "<b>x</b>";
    QTest::newRow("full-width comma") << "张，三";
    QTest::newRow("empty") << "";
}

void TestJudgectlData::userNamesFollowRegistration()
{
    QFETCH(QString, name);
    // Every such name fails with 2, prints nothing and leaves the users table empty.
    const CommandResult result = m_harness->run({"user", "add", name});
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QString());
    QCOMPARE(m_harness->scalar("select count(*) from users").toInt(), 0);
}

void TestJudgectlData::userPasswdAndRemove()
{
    QCOMPARE(m_harness->run({"user", "add", "amy"}).exitCode, 0);
    // passwd without a file generates a new password and prints it as name,password, the way add
    // does.
    const CommandResult changed = m_harness->run({"user", "passwd", "amy"});
    QCOMPARE(changed.exitCode, 0);
    QVERIFY2(holdsHashOf("amy", changed.out.trimmed().section(',', 1).toUtf8()),
             qPrintable(passwordOf("amy")));
    QCOMPARE(m_harness->run({"user", "passwd", "amy", "--password-file", "-"}, "typed\n").exitCode,
             0);
    QVERIFY2(holdsHashOf("amy", "typed"), qPrintable(passwordOf("amy")));
    // The same password again: a salt of its own.
    const QString first = passwordOf("amy");
    QCOMPARE(m_harness->run({"user", "passwd", "amy", "--password-file", "-"}, "typed\n").exitCode,
             0);
    QVERIFY(holdsHashOf("amy", "typed"));
    QVERIFY(passwordOf("amy") != first);
    // An unknown account fails with 1.
    QCOMPARE(m_harness->run({"user", "passwd", "nobody"}).exitCode, 1);

    // A submission by amy, to see that removing the account keeps it; pid 1 needs no problem row
    // here.
    QVERIFY(m_harness->execute("insert into solution (code, uid, pid) values ('x', 'amy', 1)"));
    const CommandResult removed = m_harness->run({"user", "remove", "amy"});
    QCOMPARE(removed.exitCode, 0);
    QVERIFY(removed.err.contains("their 1 submission(s) stay"));
    QCOMPARE(m_harness->scalar("select count(*) from users").toInt(), 0);
    QCOMPARE(m_harness->scalar("select count(*) from solution").toInt(), 1);
    const CommandResult again = m_harness->run({"user", "remove", "amy"});
    QCOMPARE(again.exitCode, 1);
    QVERIFY(again.err.contains("there is no user amy"));
}

void TestJudgectlData::userListMarksTheAdministratorAndDisabledAccounts()
{
    // The list prints accounts in the order they were added: boss, amy, cid.
    for (const char* name : {"boss", "amy", "cid"})
        QCOMPARE(m_harness->run({"user", "add", name}).exitCode, 0);
    QCOMPARE(m_harness->run({"user", "disable", "cid"}).exitCode, 0);
    QVERIFY(m_harness->execute("insert into solution (code, uid, pid) values ('x', 'amy', 1)"));
    // The administrator is named through the settings command, not through any user subcommand.
    QCOMPARE(m_harness->run({"settings", "set", "admin", "boss"}).exitCode, 0);
    const CommandResult listed = m_harness->run({"user", "list"});
    QCOMPARE(listed.exitCode, 0);
    QCOMPARE(listed.out, QString("name\tsubmissions\trole\tstate\n"
                                 "boss\t0\tadministrator\tenabled\n"
                                 "amy\t1\tcontestant\tenabled\n"
                                 "cid\t0\tcontestant\tdisabled\n"));
}

void TestJudgectlData::userImportClassList()
{
    // Exercises the parser: a header line, CRLF endings, blanks around fields, an empty line, a
    // quoted field with a doubled quote, an empty password and a row without a password column.
    m_harness->writeFile("class.csv", "\xEF\xBB\xBFname,password\r\n"
                                      "zhangsan,\r\n"
                                      " 李四 , secret one \r\n"
                                      "\r\n"
                                      "\"wang_wu\",\"quoted\"\"pw\"\r\n"
                                      "alice\r\n");
    const CommandResult result = m_harness->run({"user", "import", m_harness->path("class.csv")});
    QCOMPARE(result.exitCode, 0);
    const QStringList lines = result.out.split('\n', Qt::SkipEmptyParts);
    // Only the two accounts whose password was generated are printed; the others had theirs in the
    // file.
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).startsWith("zhangsan,"));
    QVERIFY(lines.at(1).startsWith("alice,"));
    // The header row was not added as an account: four users from five non-empty lines.
    QVERIFY2(result.err.contains("added 4 user(s), 2 with a generated password"),
             qPrintable(result.err));
    QVERIFY2(holdsHashOf("zhangsan", lines.at(0).section(',', 1).toUtf8()),
             qPrintable(passwordOf("zhangsan")));
    // Blanks around both fields were trimmed, the inner space of the password kept.
    QVERIFY2(holdsHashOf("李四", "secret one"), qPrintable(passwordOf("李四")));
    // The doubled quotation mark inside a quoted field stands for one quotation mark.
    QVERIFY2(holdsHashOf("wang_wu", "quoted\"pw"), qPrintable(passwordOf("wang_wu")));
    // Accounts are numbered in the order of the file.
    QCOMPARE(m_harness->query("select user from users order by id"),
             (QList<QVariantList>{{"zhangsan"}, {"李四"}, {"wang_wu"}, {"alice"}}));
}

void TestJudgectlData::userImportRefusesTheWholeList_data()
{
    // Each row holds a whole list that one bad line spoils; messages carry the file name and the
    // line number, and sometimes a column.
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("message");
    QTest::newRow("twice") << QByteArray("amy\nbob\namy\n") << "class.csv:3: amy appears twice";
    QTest::newRow("illegal name")
        << QByteArray("amy\nbob smith\n")
        << "class.csv:2: the user name \"bob smith\" has a character registration does not "
           "allow: character 4 is a space (U+0020)";
    QTest::newRow("punctuation") << QByteArray("amy\nbob!\n")
                                 << "class.csv:2: the user name \"bob!\" has a character "
                                    "registration does not allow: character 4 is \"!\" (U+0021)";
    // Thirty-three letters b against the limit of 32.
    QTest::newRow("too long") << QByteArray("amy\n") + QByteArray(33, 'b') + '\n'
                              << "has 33 characters; at most 32";
    // old is added by the test function before the import, so the second line collides with it.
    QTest::newRow("existing user") << QByteArray("amy\nold\n") << "class.csv:2: user old exists";
    QTest::newRow("empty name") << QByteArray("amy\n,pw\n")
                                << "class.csv:2: a user name cannot be empty";
    QTest::newRow("three columns") << QByteArray("amy,pw,Amy Smith\n") << "class.csv:1: 3 fields";
    QTest::newRow("open quote") << QByteArray("amy\n\"bob,pw\n")
                                << "class.csv:2: a quoted field is not closed";
    QTest::newRow("quote inside a field")
        << QByteArray("amy,pw\nbo\"b,pw\n")
        << "class.csv:2: column 3: the quotation mark \" cannot stand here";
    QTest::newRow("after a quoted field")
        << QByteArray("\"amy\"x,pw\n") << "class.csv:1: column 6: \"x\" cannot stand here";
    QTest::newRow("semicolons")
        << QByteArray("name;password\namy;pw\n")
        << "class.csv:1: the fields are separated by semicolons (;), not by commas";
    QTest::newRow("semicolons without a header")
        << QByteArray("amy;pw\nbob;pw\n")
        << "class.csv:1: the fields are separated by semicolons (;), not by commas";
    QTest::newRow("tabs") << QByteArray("name\tpassword\namy\tpw\n")
                          << "class.csv:1: the fields are separated by tabs, not by commas";
    QTest::newRow("not UTF-8") << QByteArray("amy\n\xd5\xc5\xc8\xfd\n") << "is not UTF-8 text";
}

void TestJudgectlData::userImportRefusesTheWholeList()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, message);
    // Creates the account the existing-user row collides with; every row starts with it.
    QCOMPARE(m_harness->run({"user", "add", "old"}).exitCode, 0);
    m_harness->writeFile("class.csv", csv);
    // Taken after the CSV is written, so only the import itself could make the snapshots differ.
    const QString before = m_harness->snapshot();
    const CommandResult result = m_harness->run({"user", "import", m_harness->path("class.csv")});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    // A list is taken whole or not at all: even lines before the bad one must not be added.
    QVERIFY(result.err.contains("nobody was added"));
    QCOMPARE(result.out, QString());
    QCOMPARE(m_harness->snapshot(), before);
}

// Builds main() on a QCoreApplication; the .moc include that follows is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestJudgectlData)
#include "tst_judgectldata.moc"
