/*
 * Exercises JudgeDatabase against a fresh database file that JudgeDbFixture builds for each test.
 * init creates the fixture and a JudgeDatabase initialised on its path, and cleanup tears both
 * down, so no test sees another's rows. The tests write through the object under test and read
 * back through the fixture, or write through the fixture and read through the object. They cover
 * registration and login with salted hashes, problem and submission lookups, and filtered counts
 * and pages over a 100-row data set. They also cover match order parsing, standings, failure
 * values on unusable or locked databases, per-thread connections with idle close and reopen,
 * options read from an INI group, the change version, and the process-wide instance.
 */
#include "judgedatabase.h"
#include "judgedbfixture.h"
#include "passwordhash.h"
#include "workerthread.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <limits>
#include <memory>

// Registering these types lets addColumn and QFETCH carry a QList<int> and a DatabaseOptions value
// through data-driven rows.
Q_DECLARE_METATYPE(QList<int>)
Q_DECLARE_METATYPE(DatabaseOptions)

namespace {

// Finds the connection the database layer registered for a thread by the thread's address in the
// name prefix. It returns empty unless exactly one name matches, so both "no connection" and
// "several connections" fail the callers' emptiness checks.
QString connectionNameOf(QThread* thread)
{
    // The pointer goes through quintptr to quint64 so it prints as a decimal number; for example,
    // a thread object at address 0x10 gives the prefix "orvak_sqlite_16_".
    const QString prefix = QStringLiteral("orvak_sqlite_%1_").arg(quint64(quintptr(thread)));
    // The prefix holds only letters, digits and underscores, so it can go into the pattern
    // unescaped; the leading ^ anchors it to the start of the name.
    const QStringList names =
        QSqlDatabase::connectionNames().filter(QRegularExpression('^' + prefix));
    return names.size() == 1 ? names.first() : QString();
}

// Takes the first value of each record from a flat list that holds columns values per record; for
// example, 20 values with 10 columns give the ids at indices 0 and 10.
QList<int> idsOf(const QList<QByteArray>& rows, int columns)
{
    QList<int> ids;
    for (int i = 0; i < rows.size(); i += columns)
        ids.append(rows.at(i).toInt());
    return ids;
}

// Lists ids from from down to to inclusive; for example, (95, 56) gives 40 ids, and (95, 77, 2)
// gives 95, 93, …, 77, which is ten ids.
QList<int> descendingIds(int from, int to, int step = 1)
{
    QList<int> ids;
    for (int id = from; id >= to; id -= step)
        ids.append(id);
    return ids;
}

} // namespace

// QtTest calls init before and cleanup after every slot. A slot with a _data partner runs once per
// row, each time with its own fresh fixture.
class TestJudgeDatabase : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void registrationStoresSaltedHashAndRefusesDuplicate();
    void login_data();
    void login();
    void oldDigestIsReplacedAtLogin();
    void problems();
    void newSubmissionWaitsForJudging();
    void submissionIntervalBoundary();

    void countSubmissions_data();
    void countSubmissions();
    void statusRows_data();
    void statusRows();
    void statusRowHoldsAllTenValues();

    void matchProblems_data();
    void matchProblems();
    void matchProblemsWithoutOrder();
    void matchProblemsWithoutProblemTable();

    void standingsKeepTheBestScore();
    void submissionView();

    void withoutPoolEverythingFails();
    void unusableDatabaseGivesFailureValues_data();
    void unusableDatabaseGivesFailureValues();
    void lockedDatabaseGivesFailureValuesThenRecovers();

    void threadsWriteThroughTheirOwnConnections();
    void idleConnectionIsReopenedTransparently();
    void optionsFromTheConfigFile_data();
    void optionsFromTheConfigFile();
    void everyConnectionIsBoundedAsConfigured_data();
    void everyConnectionIsBoundedAsConfigured();
    void configuredSpacingKeepsAcquisitionsApart();
    void changeVersionFollowsEveryCommit();
    void processInstanceServesUntilTheApplicationEnds();

private:
    void addStatusRows();
    void verifyFailureValues(JudgeDatabase& db);

    // Owns the temporary database that each test arranges and inspects directly with SQL.
    std::unique_ptr<JudgeDbFixture> m_fixture;
    // The object under test, initialised on the fixture's path.
    std::unique_ptr<JudgeDatabase> m_db;
};

void TestJudgeDatabase::init()
{
    m_fixture = std::make_unique<JudgeDbFixture>();
    // A fixture that failed to build stops the test here, printing the fixture's own error text.
    QVERIFY2(m_fixture->isValid(), qPrintable(m_fixture->lastError()));
    m_db = std::make_unique<JudgeDatabase>();
    QVERIFY(m_db->initialize(m_fixture->path()));
}

void TestJudgeDatabase::cleanup()
{
    // The database object goes first so it never outlives the fixture it was initialised on.
    m_db.reset();
    m_fixture.reset();
}

// 100 submissions: odd numbers by alice, even by bob; 1..60 to problem 1,
// 61..95 to problem 2, 96..100 to a problem that does not exist; every
// fifth one accepted.
void TestJudgeDatabase::addStatusRows()
{
    // Only problems 1 and 2 are created; submissions 96..100 refer to problem 999, which has no
    // row.
    QVERIFY(m_fixture->addProblem(1, "One"));
    QVERIFY(m_fixture->addProblem(2, "Two"));
    // All 100 inserts share one transaction rather than committing each row.
    QVERIFY(m_fixture->exec("begin"));
    for (int id = 1; id <= 100; ++id) {
        // For example, id 60 gives problem 1, id 61 gives problem 2, and id 96 gives 999.
        const int problem = id <= 60 ? 1 : (id <= 95 ? 2 : 999);
        // Submission times start at 08:00 and move on one minute per id, so id 95 is stamped
        // 09:35:00, as statusRowHoldsAllTenValues expects.
        const QString time = QDateTime(QDate(2024, 5, 1), QTime(8, 0))
                                 .addSecs(id * 60)
                                 .toString("yyyy-MM-dd hh:mm:ss");
        // Multiples of five get result 4 and score 100, and all others get 6 and 30, which makes
        // 20 accepted rows. Odd ids go to alice and even ids to bob, 50 each.
        QVERIFY2(m_fixture->addSubmission(id, id % 2 ? "alice" : "bob", problem,
                                          id % 5 == 0 ? 4 : 6, id % 5 == 0 ? 100 : 30, time),
                 qPrintable(m_fixture->lastError()));
    }
    QVERIFY(m_fixture->exec("commit"));
}

void TestJudgeDatabase::registrationStoresSaltedHashAndRefusesDuplicate()
{
    QVERIFY(m_db->registerUser("alice", "s3cret", "192.0.2.7"));
    const QByteArray stored =
        m_fixture->scalar("select pass from users where user='alice'").toByteArray();
    // Only the "$y$" prefix is checked; on failure, the stored text is printed.
    QVERIFY2(stored.startsWith("$y$"), stored.constData());
    QVERIFY(!stored.contains("s3cret"));
    QCOMPARE(PasswordHash::verify("s3cret", stored), PasswordHash::Check::Match);
    QCOMPARE(m_fixture->scalar("select ip from users where user='alice'").toString(),
             QString("192.0.2.7"));

    // A second registration under a taken name fails and leaves both the row count and the first
    // stored hash as they were.
    QVERIFY(!m_db->registerUser("alice", "other", "192.0.2.8"));
    QCOMPARE(m_fixture->scalar("select count(*) from users").toInt(), 1);
    QCOMPARE(m_fixture->scalar("select pass from users where user='alice'").toByteArray(), stored);

    // A name is stored up to its first zero byte, and as UTF-8.
    QVERIFY(m_db->registerUser(QByteArray("张三\0junk", 11), "pw", "::1"));
    // The byte array is 11 bytes long: six UTF-8 bytes for the two characters, the zero byte, and
    // four more. Only the first six must reach the table.
    QCOMPARE(m_fixture->scalar("select count(*) from users where user='张三'").toInt(), 1);
    // The same password, another salt.
    QVERIFY(m_db->registerUser("bob", "s3cret", "::1"));
    // Two users with the same password must end up with different stored values.
    QVERIFY(m_fixture->scalar("select pass from users where user='bob'").toByteArray() != stored);
    // A password the hash cannot take whole is not stored.
    QVERIFY(!m_db->registerUser("carol", QByteArray("pw\0x", 4), "::1"));
    // The password "pw\0x" is four bytes long; registration is refused and no row is written.
    QCOMPARE(m_fixture->scalar("select count(*) from users where user='carol'").toInt(), 0);
}

void TestJudgeDatabase::login_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("right password") << QByteArray("alice") << QByteArray("s3cret") << true;
    QTest::newRow("wrong password") << QByteArray("alice") << QByteArray("S3cret") << false;
    // An empty password is refused even though the user exists.
    QTest::newRow("empty password") << QByteArray("alice") << QByteArray() << false;
    QTest::newRow("unknown user") << QByteArray("mallory") << QByteArray("s3cret") << false;
    // Name lookup is case-sensitive: "Alice" does not find "alice".
    QTest::newRow("name differs in case") << QByteArray("Alice") << QByteArray("s3cret") << false;
    // If this name were joined into the statement text, it would match every user. The expected
    // refusal requires it to be compared as a plain value.
    QTest::newRow("quote in name") << QByteArray("alice' or '1'='1") << QByteArray("x") << false;
}

void TestJudgeDatabase::login()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, password);
    QFETCH(bool, accepted);
    // Each row starts from a fresh fixture, so alice is registered anew every time.
    QVERIFY(m_db->registerUser("alice", "s3cret", "127.0.0.1"));
    QCOMPARE(m_db->checkLogin(user, password), accepted);
}

// Accounts stored before salted hashes hold the MD5 digest of the
// password: the right password logs in once with it and leaves the salted
// hash in its place; a wrong one changes nothing.
void TestJudgeDatabase::oldDigestIsReplacedAtLogin()
{
    // The hex MD5 digest is written straight into the table, bypassing registerUser, to stand for
    // an account from before salted hashes.
    const QByteArray digest = QCryptographicHash::hash("old pw", QCryptographicHash::Md5).toHex();
    QVERIFY(m_fixture->exec("insert into users (user, pass, ip) values ('olga', '"
                            + QString::fromLatin1(digest) + "', '')"));
    const auto stored = [this] {
        return m_fixture->scalar("select pass from users where user='olga'").toByteArray();
    };
    // A wrong password, differing only in case, must neither log in nor touch the stored digest.
    QVERIFY(!m_db->checkLogin("olga", "old pW"));
    QCOMPARE(stored(), digest);

    // The right password is accepted against the digest, and the digest is then replaced by a
    // salted hash.
    QVERIFY(m_db->checkLogin("olga", "old pw"));
    const QByteArray upgraded = stored();
    QVERIFY2(upgraded.startsWith("$y$"), upgraded.constData());
    QCOMPARE(PasswordHash::verify("old pw", upgraded), PasswordHash::Check::Match);

    // From now on the new form decides; it is not made again at each login.
    QVERIFY(m_db->checkLogin("olga", "old pw"));
    QVERIFY(!m_db->checkLogin("olga", "old pW"));
    QCOMPARE(stored(), upgraded);
}

void TestJudgeDatabase::problems()
{
    // The expected field values below are the ones the fixture's addProblem writes for this title.
    QVERIFY(m_fixture->addProblem(1001, "A+B"));
    QVERIFY(m_db->problemExists(1001));
    QVERIFY(!m_db->problemExists(1002));

    ProblemRecord record;
    QVERIFY(m_db->loadProblem(1001, record));
    QCOMPARE(record.id, 1001);
    QCOMPARE(record.title, QByteArray("A+B"));
    QCOMPARE(record.desc, QByteArray("statement of A+B"));
    QCOMPARE(record.input, QByteArray("in"));
    QCOMPARE(record.output, QByteArray("out"));
    QCOMPARE(record.sampleinput, QByteArray("1 2"));
    QCOMPARE(record.sampleoutput, QByteArray("3"));
    QCOMPARE(record.tips, QByteArray("tip"));
    QCOMPARE(record.memoryLimit, 65536);
    QCOMPARE(record.timeLimit, 1000);
    QCOMPARE(record.acceptedCount, 7);
    QCOMPARE(record.submitCount, 9);

    // A failed load leaves the record untouched: the title stays "keep" and the id keeps its
    // default of 0.
    ProblemRecord untouched;
    untouched.title = "keep";
    QVERIFY(!m_db->loadProblem(1002, untouched));
    QCOMPARE(untouched.title, QByteArray("keep"));
    QCOMPARE(untouched.id, 0);
}

void TestJudgeDatabase::newSubmissionWaitsForJudging()
{
    // The code is 17 bytes: the 12 characters of "int main(){}", a zero byte, and "tail". Only the
    // part before the zero byte must be stored. Language 99 is stored as given.
    QVERIFY(m_db->insertSubmission(QByteArray("int main(){}\0tail", 17), "alice", 1001, 99,
                                   "198.51.100.4"));
    QVERIFY(m_db->insertSubmission("print(1)", "bob", 7, 2, "::1"));
    // Both new rows carry result 0, the state the test treats as waiting to be judged.
    QCOMPARE(m_fixture->scalar("select count(*) from solution where result=0").toInt(), 2);
    QCOMPARE(m_fixture->scalar("select code from solution where uid='alice'").toString(),
             QString("int main(){}"));
    QCOMPARE(m_fixture->scalar("select lang from solution where uid='alice'").toInt(), 99);
    QCOMPARE(m_fixture->scalar("select pid from solution where uid='alice'").toInt(), 1001);
    QCOMPARE(m_fixture->scalar("select ip from solution where uid='alice'").toString(),
             QString("198.51.100.4"));
    const QString stored =
        m_fixture->scalar("select submitime from solution where uid='bob'").toString();
    // The submit time must parse in the "yyyy-MM-dd hh:mm:ss" form, and the text is printed if it
    // does not.
    QVERIFY2(QDateTime::fromString(stored, "yyyy-MM-dd hh:mm:ss").isValid(), qPrintable(stored));

    // An offset of -20 asks about the last 20 seconds; alice has just submitted, and carol never
    // has.
    QVERIFY(m_db->hasSubmissionSince("alice", -20));
    QVERIFY(!m_db->hasSubmissionSince("carol", -20));
}

void TestJudgeDatabase::submissionIntervalBoundary()
{
    // The database's clock moves on in whole seconds; retry until the
    // arrangement and both checks happened within one second.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QVERIFY(m_fixture->exec("delete from solution"));
        // The database's own local clock is used, not the test process's, so both sides agree on
        // "now".
        const QString before = m_fixture->scalar("select datetime('now','localtime')").toString();
        // 'at' lies exactly 20 seconds before the reading and 'past' lies 21 seconds before it.
        QVERIFY(
            m_fixture->exec(QString("insert into solution (uid,pid,lang,result,submitime) values "
                                    "('at',1,0,4,datetime('%1','-20 seconds')),"
                                    "('past',1,0,4,datetime('%1','-21 seconds'))")
                                .arg(before)));
        const bool atBoundary = m_db->hasSubmissionSince("at", -20);
        const bool pastBoundary = m_db->hasSubmissionSince("past", -20);
        const QString after = m_fixture->scalar("select datetime('now','localtime')").toString();
        // The results count only if the clock stayed in one second. Then the boundary is
        // inclusive: a row exactly 20 seconds old counts for -20, and a row 21 seconds old counts
        // only when the window widens to -21.
        if (before == after) {
            QVERIFY(atBoundary);
            QVERIFY(!pastBoundary);
            QVERIFY(m_db->hasSubmissionSince("past", -21));
            return;
        }
    }
    // Twenty attempts that each straddled a second boundary end the test as a failure instead of
    // passing on unchecked data.
    QFAIL("the clock changed its second during every attempt");
}

void TestJudgeDatabase::countSubmissions_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("problem");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<int>("count");
    // Expected counts come from addStatusRows. Submissions to the missing problem 999 are still
    // counted (5). Result values other than 4, such as 5 or 44, apply no filter and give all 100.
    // bob with problem 2 and result 4 matches only ids 70, 80 and 90, giving 3.
    QTest::newRow("no filter") << QByteArray() << QByteArray() << QByteArray() << 100;
    QTest::newRow("user") << QByteArray("alice") << QByteArray() << QByteArray() << 50;
    QTest::newRow("problem") << QByteArray() << QByteArray("1") << QByteArray() << 60;
    QTest::newRow("missing problem counts")
        << QByteArray() << QByteArray("999") << QByteArray() << 5;
    QTest::newRow("accepted") << QByteArray() << QByteArray() << QByteArray("4") << 20;
    QTest::newRow("other result is no filter")
        << QByteArray() << QByteArray() << QByteArray("5") << 100;
    QTest::newRow("result 44 is no filter")
        << QByteArray() << QByteArray() << QByteArray("44") << 100;
    QTest::newRow("all three") << QByteArray("bob") << QByteArray("2") << QByteArray("4") << 3;
    // A problem filter that is not a number matches nothing rather than being dropped.
    QTest::newRow("problem not a number") << QByteArray() << QByteArray("abc") << QByteArray() << 0;
    QTest::newRow("unknown user") << QByteArray("carol") << QByteArray() << QByteArray() << 0;
}

void TestJudgeDatabase::countSubmissions()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, problem);
    QFETCH(QByteArray, result);
    QFETCH(int, count);
    addStatusRows();
    QCOMPARE(m_db->countSubmissions(user, problem, result), count);
}

void TestJudgeDatabase::statusRows_data()
{
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("page");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("problem");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<QList<int>>("ids");
    const QByteArray none;
    // 96..100 name a missing problem and are never listed.
    QTest::newRow("page 1") << 40 << 1 << none << none << none << descendingIds(95, 56);
    QTest::newRow("page 3 skips 80") << 40 << 3 << none << none << none << descendingIds(15, 1);
    QTest::newRow("page 0 is page 1") << 40 << 0 << none << none << none << descendingIds(95, 56);
    QTest::newRow("past the end") << 40 << 4 << none << none << none << QList<int>();
    // Page numbers come from the address line; the offset must not wrap.
    QTest::newRow("largest page number")
        << 40 << std::numeric_limits<int>::max() << none << none << none << QList<int>();
    QTest::newRow("smallest page number is page 1")
        << 40 << std::numeric_limits<int>::min() << none << none << none << descendingIds(95, 56);
    // alice owns the odd ids, so ten rows per page give 95, 93, …, 77.
    QTest::newRow("user") << 10 << 1 << QByteArray("alice") << none << none
                          << descendingIds(95, 77, 2);
    // Problem 1 holds ids 60..1; page 2 with 25 rows per page skips 25 and lists 35..11.
    QTest::newRow("problem, page 2")
        << 25 << 2 << none << QByteArray("1") << none << descendingIds(35, 11);
    // Accepted rows for problem 2 are the multiples of five from 95 down to 65, which is seven
    // ids.
    QTest::newRow("accepted") << 40 << 1 << none << QByteArray("2") << QByteArray("4")
                              << descendingIds(95, 65, 5);
    QTest::newRow("result 6 is no filter")
        << 3 << 1 << none << none << QByteArray("6") << descendingIds(95, 93);
    // countSubmissions finds 5 rows for problem 999, but the listing shows none, because only
    // submissions whose problem exists are listed.
    QTest::newRow("missing problem")
        << 40 << 1 << none << QByteArray("999") << none << QList<int>();
}

void TestJudgeDatabase::statusRows()
{
    QFETCH(int, pageSize);
    QFETCH(int, page);
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, problem);
    QFETCH(QByteArray, result);
    QFETCH(QList<int>, ids);
    addStatusRows();
    // The existing "kept" entry shows that loadStatusRows appends to the list rather than clearing
    // it.
    QList<QByteArray> rows{"kept"};
    m_db->loadStatusRows(pageSize, page, rows, user, problem, result);
    QCOMPARE(rows.takeFirst(), QByteArray("kept"));
    // Each listed submission adds exactly ten values to the flat list.
    QCOMPARE(rows.size(), ids.size() * 10);
    QCOMPARE(idsOf(rows, 10), ids);
}

void TestJudgeDatabase::statusRowHoldsAllTenValues()
{
    addStatusRows();
    QList<QByteArray> rows;
    // One row per page with all three filters picks the newest match, id 95. The ten values are
    // checked in the exact order loadStatusRows emits them.
    m_db->loadStatusRows(1, 1, rows, "alice", "2", "4");
    const QList<QByteArray> expected{"95", "Two", "1",   "alice", "4", "2024-05-01 09:35:00",
                                     "2",  "100", "950", "97280"};
    QCOMPARE(rows, expected);
}

void TestJudgeDatabase::matchProblems_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QList<int>>("ids");
    // Each comma-separated entry of the stored order fills one slot in turn. An entry that is
    // empty, negative, too large, not a plain number, or names a missing problem leaves its slot
    // at id 0. A repeated id fills only its later slot.
    QTest::newRow("3,1,2") << "3,1,2" << QList<int>{3, 1, 2};
    QTest::newRow("single") << "2" << QList<int>{2};
    QTest::newRow("duplicate keeps the later slot") << "3,3" << QList<int>{0, 3};
    QTest::newRow("missing problem") << "3,999,1" << QList<int>{3, 0, 1};
    QTest::newRow("empty entry") << "1,,2" << QList<int>{1, 0, 2};
    QTest::newRow("negative entry") << "-1,2" << QList<int>{0, 2};
    QTest::newRow("statement in an entry") << "2,1) or (1=1" << QList<int>{2, 0};
    // The whole text counts as one entry here, so the result is a single empty slot, and the
    // problem table must still exist afterwards.
    QTest::newRow("statement as the order") << "1);drop table problem;--" << QList<int>{0};
    QTest::newRow("subquery") << "(select id from problem)" << QList<int>{0};
    QTest::newRow("huge number") << "99999999999999,1" << QList<int>{0, 1};
}

void TestJudgeDatabase::matchProblems()
{
    QFETCH(QString, order);
    QFETCH(QList<int>, ids);
    QVERIFY(m_fixture->addProblem(1, "One"));
    QVERIFY(m_fixture->addProblem(2, "Two"));
    QVERIFY(m_fixture->addProblem(3, "Three"));
    QVERIFY(m_fixture->setMatchOrder(order));

    // Four records go in, but the list comes back with one record per entry, so its earlier
    // contents do not carry over.
    QList<ProblemRecord> list{ProblemRecord(), ProblemRecord(), ProblemRecord(), ProblemRecord()};
    QCOMPARE(m_db->loadMatchProblems(list), QString("success."));
    QList<int> loaded;
    for (const ProblemRecord& record : qAsConst(list)) {
        loaded.append(record.id);
        // Filled slots carry the problem's title; empty slots keep a default, title-less record.
        if (record.id == 3)
            QCOMPARE(record.title, QByteArray("Three"));
        else if (record.id == 0)
            QVERIFY(record.title.isEmpty());
    }
    QCOMPARE(loaded, ids);
    // No order text, however written, may add or remove problem rows.
    QCOMPARE(m_fixture->scalar("select count(*) from problem").toInt(), 3);
}

void TestJudgeDatabase::matchProblemsWithoutOrder()
{
    QVERIFY(m_fixture->addProblem(1, "One"));
    ProblemRecord sentinel;
    sentinel.id = 42;
    QList<ProblemRecord> list{sentinel};
    // With no stored order, the status text says so and the list keeps its one sentinel record.
    QCOMPARE(m_db->loadMatchProblems(list), QString("No order."));
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().id, 42);

    // A stored but empty order text is treated the same as no order at all.
    QVERIFY(m_fixture->setMatchOrder(QString(""))); // a row with an empty text
    QCOMPARE(m_db->loadMatchProblems(list), QString("No order."));
    QCOMPARE(list.first().id, 42);
}

void TestJudgeDatabase::matchProblemsWithoutProblemTable()
{
    QVERIFY(m_fixture->setMatchOrder("1,2"));
    QVERIFY(m_fixture->exec("drop table problem"));
    ProblemRecord sentinel;
    sentinel.id = 42;
    QList<ProblemRecord> list{sentinel};
    const QString status = m_db->loadMatchProblems(list);
    // With the problem table gone, the returned text must mention that table, and the list must
    // stay as it was.
    QVERIFY2(status.contains("problem"), qPrintable(status));
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().id, 42);
}

void TestJudgeDatabase::standingsKeepTheBestScore()
{
    // Results 0 and 3 (the not-judged and running rows) must leave no trace in the standings. Each
    // remaining user and problem pair shows its best score with that submission's time and result.
    // The last value is 2 only for alice on problem 1, which has two counted submissions. The
    // expected rows are ordered by user and then by problem.
    QVERIFY(m_fixture->addSubmission(1, "alice", 1, 6, 40, "2024-05-01 10:00:00"));
    QVERIFY(m_fixture->addSubmission(2, "alice", 1, 4, 100, "2024-05-01 10:05:00"));
    QVERIFY(m_fixture->addSubmission(3, "alice", 1, 0, 0, "2024-05-01 10:09:00")); // not judged
    QVERIFY(m_fixture->addSubmission(4, "bob", 2, 7, 20, "2024-05-01 10:01:00"));
    QVERIFY(m_fixture->addSubmission(5, "alice", 2, 5, 60, "2024-05-01 10:02:00"));
    QVERIFY(m_fixture->addSubmission(6, "bob", 1, 3, 90, "2024-05-01 10:03:00")); // running

    QList<QByteArray> rows;
    m_db->loadStandingRows(rows);
    const QList<QByteArray> expected{
        "2024-05-01 10:05:00", "4", "100", "alice", "1", "2",
        "2024-05-01 10:02:00", "5", "60",  "alice", "2", "1",
        "2024-05-01 10:01:00", "7", "20",  "bob",   "2", "1",
    };
    QCOMPARE(rows, expected);
}

void TestJudgeDatabase::submissionView()
{
    // Submission 1 is shown as code, result, score, problem id, user and problem title.
    QVERIFY(m_fixture->addProblem(1, "One"));
    QVERIFY(m_fixture->addSubmission(1, "alice", 1, 4, 100, "2024-05-01 10:05:00"));
    QVERIFY(m_fixture->addSubmission(2, "bob", 999, 6, 0, "2024-05-01 10:06:00"));

    QList<QByteArray> rows;
    m_db->loadSubmission(1, rows);
    QCOMPARE(rows, (QList<QByteArray>{"int main(){}", "4", "100", "1", "alice", "One"}));
    rows.clear();
    // A submission whose problem row is missing yields nothing, just as a submission id with no
    // row does.
    m_db->loadSubmission(2, rows); // its problem is gone
    QVERIFY(rows.isEmpty());
    m_db->loadSubmission(3, rows);
    QVERIFY(rows.isEmpty());
}

// Checks the failure value of every public call on a database that cannot serve. That means false,
// 0, an untouched record, a non-success status with the list kept, and no rows appended by any of
// the three row loaders.
void TestJudgeDatabase::verifyFailureValues(JudgeDatabase& db)
{
    QByteArray password("pw");
    QVERIFY(!db.registerUser("dave", password, "::1"));
    QVERIFY(!db.checkLogin("alice", password));
    QVERIFY(!db.problemExists(1));
    ProblemRecord record;
    record.title = "keep";
    QVERIFY(!db.loadProblem(1, record));
    QCOMPARE(record.title, QByteArray("keep"));
    // Even a window of a million seconds finds nothing when no query can run.
    QVERIFY(!db.hasSubmissionSince("alice", -1000000));
    QCOMPARE(db.countSubmissions("", "", ""), 0);
    QVERIFY(!db.insertSubmission("code", "alice", 1, 0, "::1"));
    ProblemRecord sentinel;
    sentinel.id = 42;
    QList<ProblemRecord> problems{sentinel};
    QVERIFY(db.loadMatchProblems(problems) != QLatin1String("success."));
    QCOMPARE(problems.size(), 1);
    QCOMPARE(problems.first().id, 42);
    QList<QByteArray> rows;
    db.loadStatusRows(40, 1, rows, "", "", "");
    db.loadStandingRows(rows);
    db.loadSubmission(1, rows);
    QVERIFY(rows.isEmpty());
}

void TestJudgeDatabase::withoutPoolEverythingFails()
{
    JudgeDatabase db;
    // A database never initialised must fail every call. On an empty list, loadMatchProblems then
    // returns an empty string rather than "No order.".
    verifyFailureValues(db);
    QList<ProblemRecord> problems;
    QCOMPARE(db.loadMatchProblems(problems), QString());
}

void TestJudgeDatabase::unusableDatabaseGivesFailureValues_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<bool>("withTables");
    QTest::newRow("directory does not exist") << "no/such/dir/judge.db" << false;
    QTest::newRow("path is a directory") << "adirectory" << false;
    QTest::newRow("file without tables") << "empty.db" << false;
}

void TestJudgeDatabase::unusableDatabaseGivesFailureValues()
{
    QFETCH(QString, relativePath);
    // The directory is made in every row so the "path is a directory" row has something to point
    // at.
    QVERIFY(QDir(m_fixture->directory()).mkdir("adirectory"));
    JudgeDatabase db;
    // initialize still reports success for these paths; the trouble shows up as failure values on
    // each later call.
    QVERIFY(db.initialize(QDir(m_fixture->directory()).filePath(relativePath)));
    verifyFailureValues(db);
}

void TestJudgeDatabase::lockedDatabaseGivesFailureValuesThenRecovers()
{
    QByteArray password("pw");
    QVERIFY(m_db->registerUser("alice", password, "::1"));
    // The fixture's exclusive transaction stops the object under test from reading or writing
    // until it ends.
    QVERIFY(m_fixture->exec("begin exclusive"));

    // Each call gives up after the driver's busy wait instead of hanging.
    QByteArray again("pw");
    QVERIFY(!m_db->checkLogin("alice", again));
    QVERIFY(!m_db->insertSubmission("code", "alice", 1, 0, "::1"));
    // A count that cannot run reports 0.
    QCOMPARE(m_db->countSubmissions("", "", ""), 0);

    QVERIFY(m_fixture->exec("rollback"));
    QByteArray third("pw");
    QVERIFY(m_db->checkLogin("alice", third));
    QVERIFY(m_db->insertSubmission("code", "alice", 1, 0, "::1"));
    // Only the insert made after the rollback is counted; the one tried under the lock wrote
    // nothing.
    QCOMPARE(m_db->countSubmissions("", "", ""), 1);
}

void TestJudgeDatabase::threadsWriteThroughTheirOwnConnections()
{
    WorkerThread first;
    WorkerThread second;
    std::atomic<int> done{0};
    std::atomic<int> failures{0};
    // Counts failures instead of asserting, since QVERIFY cannot stop the test from a worker
    // thread.
    const auto submitTen = [&](const QByteArray& user) {
        for (int i = 0; i < 10; ++i) {
            if (!m_db->insertSubmission("code", user, 1, 0, "::1"))
                ++failures;
        }
        ++done;
    };
    first.post([&] { submitTen("first"); });
    second.post([&] { submitTen("second"); });
    // Polls for up to 60 seconds until both workers report that they are done.
    QTRY_COMPARE_WITH_TIMEOUT(done.load(), 2, 60000);
    QCOMPARE(failures.load(), 0);
    QCOMPARE(m_db->countSubmissions("first", "", ""), 10);
    QCOMPARE(m_db->countSubmissions("second", "", ""), 10);

    // Each worker thread must have exactly one connection of its own, and the two must differ. The
    // main thread has one too, opened by the countSubmissions calls above.
    const QString firstName = connectionNameOf(first.thread());
    const QString secondName = connectionNameOf(second.thread());
    QVERIFY(!firstName.isEmpty());
    QVERIFY(!secondName.isEmpty());
    QVERIFY(firstName != secondName);
    QVERIFY(!connectionNameOf(QThread::currentThread()).isEmpty());
}

void TestJudgeDatabase::idleConnectionIsReopenedTransparently()
{
    // Built with the argument 150, the worker's connection is expected to close by itself within
    // the 20-second wait below.
    JudgeDatabase db(150);
    QVERIFY(db.initialize(m_fixture->path()));
    WorkerThread worker;
    QString name;
    bool registered = false;
    worker.run([&] {
        QByteArray password("pw");
        registered = db.registerUser("alice", password, "::1");
        name = connectionNameOf(QThread::currentThread());
    });
    QVERIFY(registered);
    QVERIFY(!name.isEmpty());
    const auto isOpenOnWorker = [&] {
        bool open = false;
        // Passing false looks the connection up without opening it. The check runs on the worker
        // because a Qt SQL connection may be used only from the thread that created it.
        worker.run([&] { open = QSqlDatabase::database(name, false).isOpen(); });
        return open;
    };
    QTRY_VERIFY_WITH_TIMEOUT(!isOpenOnWorker(), 20000);

    bool loggedIn = false;
    worker.run([&] {
        QByteArray password("pw");
        // The next call after the idle close must open the connection again without reporting a
        // failure.
        loggedIn = db.checkLogin("alice", password);
    });
    QVERIFY(loggedIn);
    QVERIFY(isOpenOnWorker());
    // The reopened connection keeps the same name, so the worker still has exactly one connection.
    QCOMPARE(connectionNameOf(worker.thread()), name);
}

void TestJudgeDatabase::optionsFromTheConfigFile_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("cacheKiB");
    QTest::addColumn<qint64>("mapBytes");
    QTest::addColumn<int>("maxAge");
    QTest::addColumn<int>("pagesAtOnce");

    // The built-in page limit is twice the processor count, taking at least one processor, so at
    // least 2.
    const int twicePerProcessor = 2 * qMax(1, QThread::idealThreadCount());
    QTest::newRow("no group: the built-in values")
        << "" << 10 << 256 << qint64(0) << 500 << twicePerProcessor;
    QTest::newRow("every key") << "acquisitionSpacing=0\nconnectionCacheSize=1024\n"
                                  "connectionMapSize=4194304\nresultsMaxAge=250\npagesAtOnce=3\n"
                               << 0 << 1024 << qint64(4194304) << 250 << 3;
    QTest::newRow("no limit on pages") << "pagesAtOnce=0\n" << 10 << 256 << qint64(0) << 500 << 0;
    // Out-of-range values are clamped: spacing -5 gives 0, cache 1 gives 16, map -1 gives 0, age
    // 5000 gives 1000, and pages -2 gives 0.
    QTest::newRow("values out of range are brought into it")
        << "acquisitionSpacing=-5\nconnectionCacheSize=1\nconnectionMapSize=-1\n"
           "resultsMaxAge=5000\npagesAtOnce=-2\n"
        << 0 << 16 << qint64(0) << 1000 << 0;
    // Non-numeric values, including an empty one, fall back to the built-in values rather than to
    // zero.
    QTest::newRow("values that are no numbers keep the defaults")
        << "acquisitionSpacing=fast\nconnectionCacheSize=\nresultsMaxAge=1s\npagesAtOnce=all\n"
        << 10 << 256 << qint64(0) << 500 << twicePerProcessor;
}

void TestJudgeDatabase::optionsFromTheConfigFile()
{
    QFETCH(QString, group);
    QFETCH(int, spacing);
    QFETCH(int, cacheKiB);
    QFETCH(qint64, mapBytes);
    QFETCH(int, maxAge);
    QFETCH(int, pagesAtOnce);

    const QString file = m_fixture->directory() + "/config.ini";
    QFile ini(file);
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The [listener] group comes first to show that only keys inside [database] are read once that
    // group is entered.
    ini.write("[listener]\nport=8080\n\n[database]\n" + group.toUtf8());
    ini.close();
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup("database");
    const DatabaseOptions options = DatabaseOptions::fromSettings(settings);
    QCOMPARE(options.acquisitionSpacingMs, spacing);
    QCOMPARE(options.connectionCacheKiB, cacheKiB);
    QCOMPARE(options.connectionMapBytes, mapBytes);
    QCOMPARE(options.resultsMaxAgeMs, maxAge);
    QCOMPARE(options.pagesAtOnce, pagesAtOnce);
}

void TestJudgeDatabase::everyConnectionIsBoundedAsConfigured_data()
{
    QTest::addColumn<DatabaseOptions>("options");
    QTest::addColumn<qint64>("cacheSize");
    QTest::addColumn<qint64>("mapSize");

    // SQLite reads a negative cache_size as a size in KiB, so 256 KiB shows as -256, and the
    // configured 300 shows as -300. A map size of 1 << 20 is 1048576 bytes.
    QTest::newRow("built-in") << DatabaseOptions() << qint64(-256) << qint64(0);
    DatabaseOptions configured;
    configured.connectionCacheKiB = 300;
    configured.connectionMapBytes = 1 << 20;
    QTest::newRow("configured") << configured << qint64(-300) << qint64(1 << 20);
}

// Each handler thread has a connection: what one keeps is multiplied by
// their number, so every connection is set up when it is opened, and again
// when it is opened after an idle close.
void TestJudgeDatabase::everyConnectionIsBoundedAsConfigured()
{
    QFETCH(DatabaseOptions, options);
    QFETCH(qint64, cacheSize);
    QFETCH(qint64, mapSize);

    // Spacing 0 keeps the repeated acquisitions from adding delays to the polling below.
    options.acquisitionSpacingMs = 0;
    JudgeDatabase db(150);
    QVERIFY(db.initialize(m_fixture->path(), options));
    WorkerThread worker;
    QString name;
    const auto pragmasOnWorker = [&] {
        QList<qint64> values;
        worker.run([&] {
            QSqlQuery query(QSqlDatabase::database(name, false));
            for (const char* pragma : {"pragma cache_size", "pragma mmap_size"}) {
                if (query.exec(pragma) && query.next())
                    values << query.value(0).toLongLong();
            }
        });
        return values;
    };
    worker.run([&] {
        QByteArray password("pw");
        db.registerUser("alice", password, "::1");
        name = connectionNameOf(QThread::currentThread());
    });
    QVERIFY(!name.isEmpty());
    QCOMPARE(pragmasOnWorker(), (QList<qint64>{cacheSize, mapSize}));

    const auto isOpenOnWorker = [&] {
        bool open = false;
        worker.run([&] { open = QSqlDatabase::database(name, false).isOpen(); });
        return open;
    };
    QTRY_VERIFY_WITH_TIMEOUT(!isOpenOnWorker(), 20000);
    worker.run([&] { db.problemExists(1); });
    QVERIFY(isOpenOnWorker());
    QCOMPARE(pragmasOnWorker(), (QList<qint64>{cacheSize, mapSize}));
}

void TestJudgeDatabase::configuredSpacingKeepsAcquisitionsApart()
{
    DatabaseOptions options;
    options.acquisitionSpacingMs = 120;
    JudgeDatabase db;
    QVERIFY(db.initialize(m_fixture->path(), options));
    QElapsedTimer clock;
    clock.start();
    // Each call acquires a connection once, so four calls leave three gaps of 120 ms, 360 ms in
    // all.
    for (int i = 0; i < 4; ++i)
        db.problemExists(1);
    // Four acquisitions need at least three gaps of the configured spacing
    // (the built-in 10 ms would need 30 ms).
    QVERIFY2(clock.elapsed() >= 360, qPrintable(QString::number(clock.elapsed())));
}

// Commits by any connection move the version: the judging program's (here
// the fixture's), and the web server's own through its pool.
void TestJudgeDatabase::changeVersionFollowsEveryCommit()
{
    const quint64 first = m_db->changeVersion();
    // Without commits, the version stays the same across reads.
    QCOMPARE(m_db->changeVersion(), first);
    QVERIFY(m_db->problemExists(1) == false); // reading changes nothing
    QCOMPARE(m_db->changeVersion(), first);

    // The fixture commits through its own connection, and the version must still move.
    QVERIFY(m_fixture->addProblem(1, "One"));
    const quint64 judged = m_db->changeVersion();
    QVERIFY(judged != first);
    QCOMPARE(m_db->changeVersion(), judged);

    QByteArray password("pw");
    QVERIFY(m_db->registerUser("alice", password, "::1"));
    const quint64 registered = m_db->changeVersion();
    // A commit through the object's own pool moves the version too.
    QVERIFY(registered != judged);

    // A database opened anew never repeats an old version.
    JudgeDbFixture other;
    // Re-initialising the same object on another file gives a version unlike any seen so far.
    QVERIFY(m_db->initialize(other.path()));
    const quint64 reopened = m_db->changeVersion();
    QVERIFY(reopened != registered && reopened != judged && reopened != first);
}

// Runs last: the process-wide object keeps its connection until the
// application object is destroyed, and must let go of it cleanly then.
void TestJudgeDatabase::processInstanceServesUntilTheApplicationEnds()
{
    JudgeDatabase& db = JudgeDatabase::instance();
    QCOMPARE(&db, &JudgeDatabase::instance());
    QByteArray password("pw");
    // Before initialize, the shared instance fails like any uninitialised database.
    QVERIFY(!db.registerUser("erin", password, "::1")); // not initialised yet
    QVERIFY(db.initialize(m_fixture->path()));
    password = "pw";
    QVERIFY(db.registerUser("erin", password, "::1"));
    // The row is read through the fixture, so the instance wrote to the file it was given.
    QCOMPARE(m_fixture->scalar("select count(*) from users where user='erin'").toInt(), 1);
}

// Runs the tests under a QCoreApplication with no GUI. The included moc file supplies the
// meta-object code that Q_OBJECT needs for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestJudgeDatabase)
#include "tst_judgedatabase.moc"
