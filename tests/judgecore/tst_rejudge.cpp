/*
 * Exercises Rejudge::run against a real SQLite file built by JudgeSchema::create. init seeds two
 * problems and six submissions whose ids run 1 to 6 in insertion order, then recomputes each
 * problem's counters from them, and every check reads the database back. A Selection narrows the
 * run by submission numbers, problem, user and verdict, and the run reports how many it sent and
 * how many matching ones it skipped. Each sent id is recorded in the rejudges table, and the
 * checks show waiting or running submissions are skipped and left unchanged. cleanup drops the
 * connection and the file so each test function and data row starts from the same database.
 */
#include "judgeschema.h"
#include "rejudge.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Sending submissions back to the judge, on a real SQLite file: what is
// chosen, what is reset, and what is left alone.
class TestRejudge : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void choosesBySelection_data();
    void choosesBySelection();
    void resetsVerdictAndTakesBackCounters();
    void emptySelectionSendsNothing();

private:
    void exec(const QString& sql, const QVariantList& values = {});
    int integer(const QString& sql, const QVariantList& values = {});
    qint64 add(const QString& user, int problem, int result);

    // Lives as long as the test object, so the database file inside it is removed in cleanup
    // rather than with the directory; otherwise the next init would find earlier rows and ids
    // would no longer start at 1.
    QTemporaryDir m_dir;
    QSqlDatabase m_db;
};

void TestRejudge::init()
{
    // The fixed connection name is added here and removed in cleanup, one pair for each test
    // function or data row.
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rejudge"));
    m_db.setDatabaseName(m_dir.filePath(QStringLiteral("judge.db")));
    QVERIFY(m_db.open());
    QString error;
    QVERIFY2(JudgeSchema::create(m_db, &error), qPrintable(error));
    exec("insert into problem (id, title, accepted, submitted) values (1001, 'A', 0, 0),"
         " (1002, 'B', 0, 0)");
    // alice: 1001 AC, 1001 WA, 1002 CE, 1001 waiting; bob: 1001 AC, 1002 being judged.
    add("alice", 1001, 4);
    add("alice", 1001, 6);
    add("alice", 1002, 11);
    add("alice", 1001, 0);
    add("bob", 1001, 4);
    add("bob", 1002, 3);
    // submitted counts finished verdicts (result 4 or above) and accepted counts result 4. So 1001
    // starts with 3 submitted (ids 1, 2, 5) and 2 accepted, and 1002 with 1 submitted (id 3),
    // because id 6 is still running at 3.
    exec("update problem set submitted = (select count(*) from solution s where s.pid = problem.id"
         " and s.result >= 4), accepted = (select count(*) from solution s where"
         " s.pid = problem.id and s.result = 4)");
}

void TestRejudge::cleanup()
{
    m_db.close();
    // The handle is reset before removeDatabase because removeDatabase expects no QSqlDatabase
    // object to still refer to the connection.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("rejudge"));
    // SQLite's -wal and -shm side files go with it so nothing of this test's database remains for
    // the next init.
    QFile::remove(m_dir.filePath(QStringLiteral("judge.db")));
    QFile::remove(m_dir.filePath(QStringLiteral("judge.db-wal")));
    QFile::remove(m_dir.filePath(QStringLiteral("judge.db-shm")));
}

void TestRejudge::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery query(m_db);
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
}

int TestRejudge::integer(const QString& sql, const QVariantList& values)
{
    QSqlQuery query(m_db);
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    // -1 marks a failed query or a missing row, which no count or verdict checked here can equal,
    // so a broken query never passes as a count of 0.
    return query.exec() && query.next() ? query.value(0).toInt() : -1;
}

qint64 TestRejudge::add(const QString& user, int problem, int result)
{
    QSqlQuery query(m_db);
    query.prepare("insert into solution (code, uid, pid, lang, result, ip, score, time, memory)"
                  " values ('x', ?, ?, 0, ?, '', ?, 12, 3456)");
    query.addBindValue(user);
    query.addBindValue(problem);
    query.addBindValue(result);
    // Only accepted submissions get a score; time 12 and memory 3456 are non-zero so the reset
    // test can see them cleared. The helper returns 0 when the insert fails.
    query.addBindValue(result == 4 ? 100 : 0);
    if (!query.exec())
        return 0;
    return query.lastInsertId().toLongLong();
}

void TestRejudge::choosesBySelection_data()
{
    QTest::addColumn<QList<qint64>>("submissions");
    QTest::addColumn<int>("problem"); // 0: none
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("result"); // -1: any
    QTest::addColumn<QString>("sent");
    QTest::addColumn<int>("skipped");

    // Ids 1 and 3 have verdicts and go back; 4 is still waiting, so it is counted as skipped and
    // not sent.
    QTest::newRow("numbers") << QList<qint64>{1, 3, 4} << 0 << "" << -1 << "1,3" << 1;
    QTest::newRow("problem") << QList<qint64>{} << 1001 << "" << -1 << "1,2,5" << 1;
    QTest::newRow("user") << QList<qint64>{} << 0 << "alice" << -1 << "1,2,3" << 1;
    QTest::newRow("user, accepted only") << QList<qint64>{} << 0 << "alice" << 4 << "1" << 0;
    // Of 1002's submissions only id 6 has result 3; it matches but is skipped, so nothing is sent.
    QTest::newRow("problem, being judged") << QList<qint64>{} << 1002 << "" << 3 << "" << 1;
    // A number with no submission is neither sent nor skipped.
    QTest::newRow("unknown number") << QList<qint64>{99} << 0 << "" << -1 << "" << 0;
}

void TestRejudge::choosesBySelection()
{
    QFETCH(QList<qint64>, submissions);
    QFETCH(int, problem);
    QFETCH(QString, user);
    QFETCH(int, result);
    QFETCH(QString, sent);
    QFETCH(int, skipped);

    Rejudge::Selection selection;
    selection.submissions = submissions;
    if (problem != 0)
        selection.problem = problem;
    selection.user = user;
    if (result >= 0)
        selection.result = result;
    QSqlQuery query(m_db);
    Rejudge::Outcome outcome;
    QString error;
    QVERIFY2(Rejudge::run(query, selection, &outcome, &error), qPrintable(error));
    // SkipEmptyParts turns an empty "sent" into an empty list, which matches zero sent.
    const QStringList expected = sent.split(',', Qt::SkipEmptyParts);
    QCOMPARE(outcome.sent, expected.size());
    QCOMPARE(outcome.skipped, skipped);
    QStringList marked;
    QSqlQuery rows(m_db);
    // Ids are compared as text; the order holds because every id here has one digit.
    QVERIFY(rows.exec("select solution from rejudges order by solution"));
    while (rows.next())
        marked << rows.value(0).toString();
    QCOMPARE(marked, expected);
    // Whatever waited or was being judged keeps its state.
    QCOMPARE(integer("select result from solution where id = 4"), 0);
    QCOMPARE(integer("select result from solution where id = 6"), 3);
}

void TestRejudge::resetsVerdictAndTakesBackCounters()
{
    exec("insert into judge_messages (solution, message) values (3, 'error: expected ;')");
    QSqlQuery query(m_db);
    Rejudge::Selection selection;
    selection.submissions = {1, 3, 5};
    Rejudge::Outcome outcome;
    QString error;
    QVERIFY2(Rejudge::run(query, selection, &outcome, &error), qPrintable(error));
    QCOMPARE(outcome.sent, 3);
    QCOMPARE(integer("select count(*) from solution where id in (1, 3, 5) and result = 0"
                     " and score = 0 and time = 0 and memory = 0"),
             3);
    QCOMPARE(integer("select count(*) from judge_messages"), 0);
    // 1001: three verdicts (two accepted) before, one (wrong) after.
    QCOMPARE(integer("select submitted from problem where id = 1001"), 1);
    QCOMPARE(integer("select accepted from problem where id = 1001"), 0);
    QCOMPARE(integer("select submitted from problem where id = 1002"), 0);
    // Sent back twice: the counters are taken back once.
    QVERIFY2(Rejudge::run(query, selection, &outcome, &error), qPrintable(error));
    // After the first run ids 1, 3 and 5 are waiting (result 0), so the second run skips all three
    // and leaves the counters as they were.
    QCOMPARE(outcome.sent, 0);
    QCOMPARE(outcome.skipped, 3);
    QCOMPARE(integer("select submitted from problem where id = 1001"), 1);
}

void TestRejudge::emptySelectionSendsNothing()
{
    QSqlQuery query(m_db);
    Rejudge::Outcome outcome;
    QString error;
    // A default Selection names no submission, problem, user or verdict and still succeeds;
    // afterwards id 4 is still the only waiting row, so nothing was reset.
    QVERIFY(Rejudge::run(query, Rejudge::Selection(), &outcome, &error));
    QCOMPARE(outcome.sent, 0);
    QCOMPARE(integer("select count(*) from solution where result = 0"), 1);
}

QTEST_GUILESS_MAIN(TestRejudge)
#include "tst_rejudge.moc"
