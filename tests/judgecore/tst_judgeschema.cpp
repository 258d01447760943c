/*
 * Checks the SQLite schema that JudgeSchema builds, against a real database file. init opens a
 * connection named "schema" on judge.db in a temporary directory. cleanup closes it and deletes
 * the file together with its -wal and -shm companions, so each case starts from an empty database.
 * Most cases call JudgeSchema::create first. The upgrade cases instead run tableStatements() to
 * build the older shared tables, then call ensureJudgeTables or ensureWebTables twice to show a
 * second run changes nothing. The plan cases pass statements through planOf and match the detail
 * text SQLite prints for each step.
 */
#include "judgeschema.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

// The schema on a real SQLite file: the shared tables keep the column
// order the pages read by position, the file is in write-ahead-log mode,
// and the judge's own tables can be added to any existing database.
class TestJudgeSchema : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void columnsKeepTheirOrder_data();
    void columnsKeepTheirOrder();
    void newDatabaseUsesWriteAheadLog();
    void defaultsOfANewSubmission();
    void userNamesAreUnique();
    void judgeTablesAreAddedToAnOlderDatabase();
    void createRefusesADatabaseThatHasTheTables();
    void webTablesAndAccountColumnsAreAddedToAnOlderDatabase();
    void statusFiltersReadThroughAnIndex_data();
    void statusFiltersReadThroughAnIndex();
    void standingsGroupWithoutASort();

private:
    // Reads field names from the driver's record in table order; a table that does not exist gives
    // an empty list, which then fails the comparison.
    QStringList columnsOf(const QString& table);

    // One temporary directory serves every case; only the database files inside it are removed
    // between cases.
    QTemporaryDir m_dir;
    QSqlDatabase m_db;
};

void TestJudgeSchema::init()
{
    // The same connection name is released in cleanup, so each init can add it afresh.
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("schema"));
    m_db.setDatabaseName(m_dir.filePath(QStringLiteral("judge.db")));
    QVERIFY(m_db.open());
}

void TestJudgeSchema::cleanup()
{
    m_db.close();
    // The handle is dropped before removeDatabase so Qt does not find the connection still in use.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("schema"));
    QFile::remove(m_dir.filePath(QStringLiteral("judge.db")));
    // Write-ahead-log mode keeps these side files next to the database; they are deleted too, or
    // the next case could reopen leftover state.
    QFile::remove(m_dir.filePath(QStringLiteral("judge.db-wal")));
    QFile::remove(m_dir.filePath(QStringLiteral("judge.db-shm")));
}

QStringList TestJudgeSchema::columnsOf(const QString& table)
{
    QStringList names;
    const QSqlRecord record = m_db.record(table);
    for (int i = 0; i < record.count(); ++i)
        names.append(record.fieldName(i));
    return names;
}

// Pages read these tables by column position, so a column added or moved in the schema must be
// added or moved here in the same place.
void TestJudgeSchema::columnsKeepTheirOrder_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("users") << "users"
                           << QStringList{"id", "user", "pass", "ip", "disabled", "stamp"};
    QTest::newRow("problem") << "problem" << QStringList{"id",           "title",    "desc",
                                                         "input",        "output",   "sampleinput",
                                                         "sampleoutput", "tips",     "memorylimit",
                                                         "timelimit",    "accepted", "submitted",
                                                         "data"};
    QTest::newRow("solution") << "solution"
                              << QStringList{"id", "code",      "uid",   "pid",  "lang",  "result",
                                             "ip", "submitime", "score", "time", "memory"};
    QTest::newRow("match") << "match" << QStringList{"orderid"};
    QTest::newRow("announcements") << "announcements" << QStringList{"id", "posted", "message"};
    QTest::newRow("match_records") << "match_records" << QStringList{"id",
                                                                     "started",
                                                                     "planned_end",
                                                                     "ended",
                                                                     "freeze",
                                                                     "freeze_lifted",
                                                                     "problems",
                                                                     "mode",
                                                                     "penalty_minutes",
                                                                     "compile_error_penalty"};
    QTest::newRow("rejudges") << "rejudges" << QStringList{"solution", "requested"};
    QTest::newRow("problem_samples")
        << "problem_samples" << QStringList{"problem", "position", "input", "output"};
    QTest::newRow("problem_changes")
        << "problem_changes" << QStringList{"id", "problem", "changed"};
}

void TestJudgeSchema::columnsKeepTheirOrder()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    QString error;
    QVERIFY2(JudgeSchema::create(m_db, &error), qPrintable(error));
    QCOMPARE(columnsOf(table), columns);
    // The index constants must point at the right names: counting from id as 0, timelimit is 9 and
    // data is 12.
    if (table == QLatin1String("problem")) {
        QCOMPARE(columns.at(JudgeSchema::ProblemTimeLimit), QStringLiteral("timelimit"));
        QCOMPARE(columns.at(JudgeSchema::ProblemData), QStringLiteral("data"));
    }
}

void TestJudgeSchema::newDatabaseUsesWriteAheadLog()
{
    QString error;
    QVERIFY2(JudgeSchema::create(m_db, &error), qPrintable(error));
    QSqlQuery query(m_db);
    QVERIFY(query.exec(QStringLiteral("pragma journal_mode")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("wal"));
}

void TestJudgeSchema::defaultsOfANewSubmission()
{
    QString error;
    QVERIFY2(JudgeSchema::create(m_db, &error), qPrintable(error));
    QSqlQuery query(m_db);
    // Only six columns are given, so result's value and score, time, memory and submitime all come
    // from the column defaults.
    QVERIFY(query.exec(QStringLiteral("insert into solution (code,uid,pid,lang,result,ip)"
                                      " values('x','u',1,0,0,'::1')")));
    QVERIFY(query.exec(QStringLiteral("select result, score, time, memory, submitime"
                                      " from solution")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 0);
    QCOMPARE(query.value(1).toInt(), 0);
    QCOMPARE(query.value(2).toInt(), 0);
    QCOMPARE(query.value(3).toInt(), 0);
    const QDateTime stored =
        QDateTime::fromString(query.value(4).toString(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QVERIFY(stored.isValid());
    // The stored stamp must parse in this exact format and lie within 300 seconds of the local
    // clock.
    QVERIFY(qAbs(stored.secsTo(QDateTime::currentDateTime())) < 300);
}

void TestJudgeSchema::userNamesAreUnique()
{
    QString error;
    QVERIFY2(JudgeSchema::create(m_db, &error), qPrintable(error));
    QSqlQuery query(m_db);
    QVERIFY(query.exec(QStringLiteral("insert into users (user, pass, ip) values('a','p','')")));
    // The second insert has another password but the same name, so only a uniqueness rule on the
    // name can make it fail.
    QVERIFY(!query.exec(QStringLiteral("insert into users (user, pass, ip) values('a','q','')")));
}

void TestJudgeSchema::judgeTablesAreAddedToAnOlderDatabase()
{
    // A database made before the judge kept tables of its own: only the
    // four shared tables, with a row the judge must not disturb.
    QSqlQuery query(m_db);
    for (const QString& statement : JudgeSchema::tableStatements())
        QVERIFY(query.exec(statement));
    QVERIFY(query.exec(QStringLiteral("insert into match values('1001')")));
    QString error;
    // Called twice: the second call must succeed on tables that are already there.
    QVERIFY2(JudgeSchema::ensureJudgeTables(m_db, &error), qPrintable(error));
    QVERIFY2(JudgeSchema::ensureJudgeTables(m_db, &error), qPrintable(error));
    QVERIFY(m_db.tables().contains(QStringLiteral("judge_messages")));
    QVERIFY(m_db.tables().contains(QStringLiteral("judge_workers")));
    // announcements is not made by tableStatements, so ensureJudgeTables must add it as well.
    QVERIFY(m_db.tables().contains(QStringLiteral("announcements")));
    QVERIFY(query.exec(QStringLiteral("select orderid from match")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("1001"));
}

void TestJudgeSchema::createRefusesADatabaseThatHasTheTables()
{
    QString error;
    QVERIFY2(JudgeSchema::create(m_db, &error), qPrintable(error));
    QSqlQuery query(m_db);
    QVERIFY(query.exec(QStringLiteral("insert into match values('7')")));
    // A second create must fail because the tables exist, and it must fill the error text.
    QVERIFY(!JudgeSchema::create(m_db, &error));
    QVERIFY(!error.isEmpty());
    // Nothing of the failed attempt was applied.
    QVERIFY(query.exec(QStringLiteral("select count(*) from match")));
    QVERIFY(query.next());
    // The row inserted before the failed call is still the only one, so the failure removed
    // nothing and added nothing.
    QCOMPARE(query.value(0).toInt(), 1);
}

void TestJudgeSchema::webTablesAndAccountColumnsAreAddedToAnOlderDatabase()
{
    // The four shared tables as an older judge made them, with an account.
    QSqlQuery query(m_db);
    for (const QString& statement : JudgeSchema::tableStatements())
        QVERIFY(query.exec(statement));
    QVERIFY(query.exec(QStringLiteral("insert into users (user, pass, ip) values('a','p','')")));
    QString error;
    // Takes the query rather than the database; run twice to show the columns and tables are not
    // added a second time.
    QVERIFY2(JudgeSchema::ensureWebTables(query, &error), qPrintable(error));
    QVERIFY2(JudgeSchema::ensureWebTables(query, &error), qPrintable(error));
    for (const char* table : {"announcements", "match_records", "rejudges", "judge_messages",
                              "problem_samples", "problem_changes"})
        QVERIFY2(m_db.tables().contains(QLatin1String(table)), table);
    // disabled and stamp are appended after ip, giving the same order a new database has.
    QCOMPARE(columnsOf(QStringLiteral("users")),
             (QStringList{"id", "user", "pass", "ip", "disabled", "stamp"}));
    QVERIFY(query.exec(QStringLiteral("select user, disabled, stamp from users")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("a"));
    // The account that existed before the upgrade gets 0 in both new columns.
    QCOMPARE(query.value(1).toInt(), 0);
    QCOMPARE(query.value(2).toInt(), 0);
}

namespace {

// The query plan as SQLite explains it, one line per step.
QStringList planOf(QSqlDatabase& db, const QString& statement)
{
    // Prefixing the statement with explain query plan returns one row per plan step instead of
    // running it.
    QSqlQuery query(db);
    QStringList steps;
    query.prepare(QStringLiteral("explain query plan ") + statement);
    // Each named placeholder that appears gets the value 1, so a parameterised statement can still
    // be planned; names not in the statement are skipped.
    for (const char* name : {":uid", ":pid", ":limit", ":page"}) {
        if (statement.contains(QLatin1String(name)))
            query.bindValue(QLatin1String(name), 1);
    }
    if (!query.exec())
        return {QStringLiteral("failed: ") + query.lastError().text()};
    while (query.next())
        steps << query.value(3).toString();
    return steps;
}

} // namespace

void TestJudgeSchema::statusFiltersReadThroughAnIndex_data()
{
    // search is a substring the plan's index step must contain.
    QTest::addColumn<QString>("conditions");
    QTest::addColumn<QString>("search");
    // The status list's filters as the page combines them, and the index
    // terms that find exactly their rows.
    QTest::newRow("user") << "and s.uid=:uid "
                          << "(uid=?)";
    QTest::newRow("problem") << "and s.pid=:pid "
                             << "(pid=?)";
    QTest::newRow("accepted") << "and s.result=4 "
                              << "(result=?)";
    QTest::newRow("user and problem") << "and s.uid=:uid and s.pid=:pid "
                                      << "(uid=? AND pid=?)";
    QTest::newRow("problem accepted") << "and s.pid=:pid and s.result=4 "
                                      << "(pid=? AND result=?)";
    QTest::newRow("user accepted") << "and s.uid=:uid and s.result=4 "
                                   << "(uid=? AND result=?)";
    // With three equality filters only two adjacent equality terms are required, so any index that
    // covers at least two of them passes.
    QTest::newRow("all three") << "and s.uid=:uid and s.pid=:pid and s.result=4 "
                               << "=? AND ";
}

// With 20,000 submissions a page that scans the table or sorts it costs a
// thousand times one that walks an index: the rows come newest first from
// an index on the filtered columns, and the count reads an index alone.
void TestJudgeSchema::statusFiltersReadThroughAnIndex()
{
    QFETCH(QString, conditions);
    QFETCH(QString, search);
    QString error;
    QVERIFY2(JudgeSchema::create(m_db, &error), qPrintable(error));

    // The status page query with the row's filters spliced in before the ordering, and its plan
    // steps joined with " | " for matching.
    const QString rows =
        planOf(
            m_db,
            "select s.id,p.title,s.lang,s.uid,s.result,s.submitime,s.pid,s.score,s.time,s.memory "
            "from solution as s inner join problem as p where s.pid=p.id "
                + conditions + "order by s.id desc limit :limit offset :page;")
            .join(" | ");
    // The solution table must be searched through an index whose name starts with solution_by,
    // whether or not that index covers the query.
    QVERIFY2(rows.contains(QRegularExpression("SEARCH s USING (COVERING )?INDEX solution_by")),
             qPrintable(rows));
    QVERIFY2(rows.contains(search), qPrintable(rows));
    // A temporary B-tree would mean SQLite sorts for order by s.id desc; its absence shows the
    // index already yields rows in id order.
    QVERIFY2(!rows.contains("TEMP B-TREE"), qPrintable(rows));

    // The count query has no alias, so "and s.uid=:uid " becomes "and uid=:uid"; "where 1" lets
    // every condition keep its leading and.
    const QString countConditions = QString(conditions).replace("s.", "").trimmed();
    const QString count =
        planOf(m_db, "select count(*) from solution where 1 " + countConditions + ";").join(" | ");
    // Starting with SEARCH rules out a full scan for the count.
    QVERIFY2(count.startsWith("SEARCH solution USING") && count.contains(search),
             qPrintable(count));
}

void TestJudgeSchema::standingsGroupWithoutASort()
{
    QString error;
    QVERIFY2(JudgeSchema::create(m_db, &error), qPrintable(error));
    // The standings query groups results of 4 and above by user and problem.
    const QString steps = planOf(m_db, "select submitime,result,max(score),uid,pid,count(id) from "
                                       "solution where result>=4 group by uid,pid;")
                              .join(" | ");
    QVERIFY2(steps.contains("USING INDEX solution_by_user_problem"), qPrintable(steps));
    // No temporary B-tree means the group by is served in index order without a separate sort.
    QVERIFY2(!steps.contains("TEMP B-TREE"), qPrintable(steps));
}

QTEST_GUILESS_MAIN(TestJudgeSchema)
#include "tst_judgeschema.moc"
