/*
 * Runs the SQL that SqlDialect writes for each back end on a real scratch database and checks that
 * both back ends give the same rows. Each test opens a TestConnection, takes the dialect from that
 * connection's driver, builds its own tables, and uses isPostgres branches only where the back
 * ends are meant to differ. The RUN macro wraps the run helper, which binds named values only when
 * some are given, and fails the test with the driver's error and the last query text. column reads
 * the first column of every remaining row as text. Back ends come from the global rows set up by
 * initTestCase_data, and each test skips when its back end cannot be reached.
 */
#include "busypolicy.h"
#include "scratchdatabase.h"
#include "sqldialect.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <algorithm>

using Backend = DatabaseLocation::Backend;
using ColumnType = SqlDialect::ColumnType;

// Each difference of the two back ends, written by the dialect and run on
// the real thing: the rows come back the same.
class TestSqlDialect : public QObject
{
    Q_OBJECT

private slots:
    // Global rows: every test below runs once per back end and reads its row with QFETCH_GLOBAL.
    void initTestCase_data();

    void columnsHoldTheirValues();
    void textSortsAndComparesByCodePoint();
    void insertionTimeIsLocalOnlyOnFiles();
    void columnsOfATable();
    void copiedIdsAreNeverGivenOutAgain_data();
    void copiedIdsAreNeverGivenOutAgain();
    void changeVersionFollowsCommits();
    void matchOrderIsTheFirstRow();
    void pageWindowsBothAccept_data();
    void pageWindowsBothAccept();
    void setupStatementsRun();
    void quotedNamesAreColumns();
};

namespace {

// Runs a statement with values bound by name; fails the test on an error.
#define RUN(query, ...)                                                                            \
    QVERIFY2(run(query, __VA_ARGS__),                                                              \
             qPrintable((query).lastError().text() + " in " + (query).lastQuery()))

// PostgreSQL prepares only what reads or writes rows: a statement without
// values (create, pragma, ...) runs as it is.
bool run(QSqlQuery& query, const QString& sql, const QVariantMap& values = {})
{
    if (values.isEmpty())
        return query.exec(sql);
    // A failed prepare returns false, so RUN reports lastError and lastQuery from this point.
    if (!query.prepare(sql))
        return false;
    // Keys carry their leading ':' and must match the placeholders in the statement.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        query.bindValue(it.key(), it.value());
    return query.exec();
}

// Steps through every remaining row, so the query's result is used up; a result with no rows gives
// an empty list.
QStringList column(QSqlQuery& query)
{
    QStringList values;
    while (query.next())
        values << query.value(0).toString();
    return values;
}

SqlDialect dialectOf(const TestConnection& connection)
{
    // The dialect is chosen from the open connection's driver, so it matches the back end actually
    // connected rather than the one asked for.
    return SqlDialect::of(connection.database().driver());
}

} // namespace

void TestSqlDialect::initTestCase_data()
{
    ScratchDatabase::addBackendRows();
}

void TestSqlDialect::columnsHoldTheirValues()
{
    QFETCH_GLOBAL(QString, backend);
    ScratchDatabase scratch(backend);
    QSKIP_WITHOUT_DATABASE(scratch);
    TestConnection connection(scratch.location(), "values", BusyPolicy::defaultLockWaitMs);
    QVERIFY2(connection.isOpen(), qPrintable(connection.error()));
    const SqlDialect dialect = dialectOf(connection);
    // The dialect read from the driver must agree with the back end the scratch database was made
    // for.
    QCOMPARE(dialect.backend(), scratch.backend());

    QSqlQuery query(connection.database());
    // The column types come from the dialect, so the same statement works on both back ends; the
    // Id type lets the database number the rows itself.
    RUN(query,
        QStringLiteral("create table held (id %1, number %2, words %3, bytes %4)")
            .arg(dialect.columnType(ColumnType::Id), dialect.columnType(ColumnType::Integer),
                 dialect.columnType(ColumnType::Text), dialect.columnType(ColumnType::Blob)));
    // All 256 byte values, NUL included, so a blob that stops early or changes bytes on its way
    // through shows up.
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte.append(char(b));
    // A time in ms since the epoch and a memory peak in bytes: beyond 32 bits.
    const QList<qint64> numbers{1765000000000, qint64(1) << 40};
    // Holds characters beyond ASCII and one outside the Basic Multilingual Plane, which takes a
    // surrogate pair in QString and four bytes in UTF-8.
    const QString words = QString::fromUtf8("A+B 两数之和 \U0001F600");
    QList<qint64> ids;
    for (const qint64 number : numbers) {
        // Without an id the database numbers the row, and says which.
        RUN(query, "insert into held (number, words, bytes) values (:n, :w, :b) returning id",
            {{":n", number}, {":w", words}, {":b", everyByte}});
        // "returning id" yields a row that must be read before the next insert.
        QVERIFY(query.next());
        ids << query.value(0).toLongLong();
    }
    // In a fresh table the first two ids given out are 1 and 2 on both back ends.
    QCOMPARE(ids, (QList<qint64>{1, 2}));
    RUN(query, "select id, number, words, bytes from held order by id");
    for (int i = 0; i < numbers.size(); ++i) {
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toLongLong(), ids.at(i));
        QCOMPARE(query.value(1).toLongLong(), numbers.at(i));
        QCOMPARE(query.value(2).toString(), words);
        QCOMPARE(query.value(3).toByteArray(), everyByte);
    }
}

// A server's linguistic collation would put "b" before "B" and "é" next to
// "e"; the dialect's text orders as SQLite does, by code point, and tells
// upper from lower case in comparisons and unique columns.
void TestSqlDialect::textSortsAndComparesByCodePoint()
{
    QFETCH_GLOBAL(QString, backend);
    ScratchDatabase scratch(backend);
    QSKIP_WITHOUT_DATABASE(scratch);
    TestConnection connection(scratch.location(), "text", BusyPolicy::defaultLockWaitMs);
    QVERIFY2(connection.isOpen(), qPrintable(connection.error()));
    const SqlDialect dialect = dialectOf(connection);

    QSqlQuery query(connection.database());
    RUN(query, QStringLiteral("create table names (name %1 unique)")
                   .arg(dialect.columnType(ColumnType::Text)));
    // Mixes case, accents, digits, a blank, an underscore and CJK characters, so any collation
    // other than code point order puts some of them elsewhere.
    QStringList names{"b",
                      "B",
                      "a",
                      "_x",
                      "e",
                      QString::fromUtf8("é"),
                      "f",
                      "10",
                      "9",
                      "a b",
                      "ab",
                      QString::fromUtf8("Ä"),
                      QString::fromUtf8("张三"),
                      "z"};
    for (const QString& name : qAsConst(names))
        RUN(query, "insert into names (name) values (:n)", {{":n", name}});
    // UTF-8 bytes compare in code point order, so this gives the expected order, e.g. "B" (0x42)
    // before "_x" (0x5F) before "a" (0x61), and "10" before "9".
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    RUN(query, "select name from names order by name");
    QCOMPARE(column(query), names);
    // Comparison tells case apart: "B" matches only itself, not "b".
    RUN(query, "select name from names where name = :n", {{":n", "B"}});
    QCOMPARE(column(query), QStringList{"B"});
    // "a" itself is excluded by '>', and "a b" comes next because a blank (0x20) sorts before 'b'.
    RUN(query, "select name from names where name > :n order by name", {{":n", "a"}});
    QCOMPARE(column(query).first(), QStringLiteral("a b"));

    if (dialect.isPostgres()) {
        // The names do tell the orders apart: a linguistic one differs.
        RUN(query, "select name from names order by name collate \"en-x-icu\"");
        QVERIFY(column(query) != names);
    }
}

void TestSqlDialect::insertionTimeIsLocalOnlyOnFiles()
{
    QFETCH_GLOBAL(QString, backend);
    ScratchDatabase scratch(backend);
    QSKIP_WITHOUT_DATABASE(scratch);
    TestConnection connection(scratch.location(), "time", BusyPolicy::defaultLockWaitMs);
    QVERIFY2(connection.isOpen(), qPrintable(connection.error()));
    const SqlDialect dialect = dialectOf(connection);

    QSqlQuery query(connection.database());
    // localTimeDefault is appended after the column type as that column's default clause.
    RUN(query, QStringLiteral("create table stamped (id %1, at %2 %3)")
                   .arg(dialect.columnType(ColumnType::Id), dialect.columnType(ColumnType::Text),
                        dialect.localTimeDefault()));
    // One second of slack on each side, since the stored time is kept to whole seconds.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    RUN(query, "insert into stamped (id) values (1)");
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    RUN(query, "select at from stamped");
    QVERIFY(query.next());
    if (dialect.isPostgres()) {
        // The server's clock and zone are not the judge's: no default there.
        QVERIFY(query.value(0).isNull());
        return;
    }
    const QDateTime at =
        QDateTime::fromString(query.value(0).toString(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QVERIFY2(at.isValid(), qPrintable(query.value(0).toString()));
    // Dropping before's milliseconds lets a stamp truncated to the second still compare at or
    // after it.
    QVERIFY(at >= before.addMSecs(-before.time().msec()) && at <= after);
}

void TestSqlDialect::columnsOfATable()
{
    QFETCH_GLOBAL(QString, backend);
    ScratchDatabase scratch(backend);
    QSKIP_WITHOUT_DATABASE(scratch);
    TestConnection connection(scratch.location(), "columns", BusyPolicy::defaultLockWaitMs);
    QVERIFY2(connection.isOpen(), qPrintable(connection.error()));
    const SqlDialect dialect = dialectOf(connection);

    QSqlQuery query(connection.database());
    // "user" is quoted here because PostgreSQL reads a bare user as the session's role; the
    // unrelated table shows the lookup keeps to one table.
    RUN(query, "create table users (id integer, \"user\" text, pass text)");
    RUN(query, "create table other (zeta integer)");
    // A column added later must also be listed, after the original ones.
    RUN(query, "alter table users add column disabled integer not null default 0");
    // tableColumns takes the table name bound as :table and gives one row per column in table
    // order; an unknown table gives no rows rather than an error.
    RUN(query, dialect.tableColumns(), {{":table", "users"}});
    QCOMPARE(column(query), (QStringList{"id", "user", "pass", "disabled"}));
    RUN(query, dialect.tableColumns(), {{":table", "missing"}});
    QCOMPARE(column(query), QStringList());
}

// The next id expected is one past the larger of the highest copied id and the floor: {3, 7} with
// floor 0 gives 8, with floor 12 gives 13, and no rows with floor 40 gives 41.
void TestSqlDialect::copiedIdsAreNeverGivenOutAgain_data()
{
    QTest::addColumn<QList<qint64>>("copied");
    QTest::addColumn<qint64>("floor");
    QTest::addColumn<qint64>("next");

    QTest::newRow("nothing copied") << QList<qint64>{} << qint64(0) << qint64(1);
    QTest::newRow("rows with gaps") << QList<qint64>{3, 7} << qint64(0) << qint64(8);
    // The source had given out 12 before its last rows were deleted.
    QTest::newRow("numbers given out before") << QList<qint64>{3, 7} << qint64(12) << qint64(13);
    QTest::newRow("all rows deleted at the source") << QList<qint64>{} << qint64(40) << qint64(41);
}

void TestSqlDialect::copiedIdsAreNeverGivenOutAgain()
{
    QFETCH_GLOBAL(QString, backend);
    QFETCH(QList<qint64>, copied);
    QFETCH(qint64, floor);
    QFETCH(qint64, next);
    ScratchDatabase scratch(backend);
    QSKIP_WITHOUT_DATABASE(scratch);
    TestConnection connection(scratch.location(), "ids", BusyPolicy::defaultLockWaitMs);
    QVERIFY2(connection.isOpen(), qPrintable(connection.error()));
    const SqlDialect dialect = dialectOf(connection);

    QSqlQuery query(connection.database());
    RUN(query, QStringLiteral("create table solution (id %1, code %2)")
                   .arg(dialect.columnType(ColumnType::Id), dialect.columnType(ColumnType::Text)));
    for (const qint64 id : copied)
        RUN(query, "insert into solution (id, code) values (:id, 'copied')", {{":id", id}});
    // moveIdsPast can return several statements; each is run with both :table and :floor bound.
    for (const QString& statement : dialect.moveIdsPast("solution"))
        RUN(query, statement, {{":table", "solution"}, {":floor", floor}});
    // An insert without an id has to get the first number past both the copied rows and the floor.
    RUN(query, "insert into solution (code) values ('new') returning id");
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toLongLong(), next);
    // lastIssuedId must report the id just given out, without any new row being inserted.
    RUN(query, dialect.lastIssuedId(), {{":table", "solution"}});
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toLongLong(), next);
}

// Equal versions mean equal data: a version read twice with nothing
// committed in between is the same, a commit anywhere changes it, reading
// does not.
void TestSqlDialect::changeVersionFollowsCommits()
{
    QFETCH_GLOBAL(QString, backend);
    ScratchDatabase scratch(backend);
    QSKIP_WITHOUT_DATABASE(scratch);
    TestConnection writer(scratch.location(), "writer", BusyPolicy::defaultLockWaitMs);
    QVERIFY2(writer.isOpen(), qPrintable(writer.error()));
    QSqlQuery write(writer.database());
    RUN(write, "create table t (v integer)");
    TestConnection watcher(scratch.location(), "watcher", BusyPolicy::defaultLockWaitMs);
    QVERIFY2(watcher.isOpen(), qPrintable(watcher.error()));
    const SqlDialect dialect = dialectOf(watcher);
    QSqlQuery watch(watcher.database());
    // Gives "failed" when the version query errors or returns no row, so the check after the first
    // read catches an unusable changeVersion.
    const auto version = [&] {
        const QString value = watch.exec(dialect.changeVersion()) && watch.next()
                                  ? watch.value(0).toString()
                                  : QStringLiteral("failed");
        watch.finish(); // a statement left open keeps SQLite's readers' lock
        return value;
    };

    const QString first = version();
    QVERIFY(first != QLatin1String("failed"));
    // Two reads with nothing committed in between must agree.
    QCOMPARE(version(), first);
    RUN(write, "insert into t values (1)");
    const QString afterInsert = version();
    QVERIFY(afterInsert != first);
    // A select on the writer, its row read, must leave the version unchanged.
    RUN(write, "select count(*) from t");
    QVERIFY(write.next());
    QCOMPARE(version(), afterInsert);
    RUN(write, "update t set v = 2");
    // An update changes the version just as an insert does.
    QVERIFY(version() != afterInsert);
}

// One row as judgectl keeps it is read on both; of two rows (a hand edit)
// each back end takes the same one every time: SQLite the first inserted.
void TestSqlDialect::matchOrderIsTheFirstRow()
{
    QFETCH_GLOBAL(QString, backend);
    ScratchDatabase scratch(backend);
    QSKIP_WITHOUT_DATABASE(scratch);
    TestConnection connection(scratch.location(), "match", BusyPolicy::defaultLockWaitMs);
    QVERIFY2(connection.isOpen(), qPrintable(connection.error()));
    const SqlDialect dialect = dialectOf(connection);

    QSqlQuery query(connection.database());
    RUN(query, "create table match (orderid text)");
    RUN(query, dialect.matchOrderText());
    // An empty match table gives no row at all rather than an empty text.
    QVERIFY(!query.next());
    RUN(query, "insert into match (orderid) values ('1002,1001')");
    RUN(query, dialect.matchOrderText());
    QCOMPARE(column(query), QStringList{"1002,1001"});
    RUN(query, "insert into match (orderid) values ('1001')");
    RUN(query, dialect.matchOrderText());
    // Each back end is pinned to the row it takes, so a change in which row is read shows up here.
    QCOMPARE(column(query), QStringList{dialect.isPostgres() ? "1001" : "1002,1001"});
}

void TestSqlDialect::pageWindowsBothAccept_data()
{
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<qint64>("page");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QStringList>("rows");

    const QStringList none;
    // The offset is (page − 1) × pageSize, with page 0 and negative pages read as page 1: page 3
    // of size 2 starts at row 4 and holds only "1".
    QTest::newRow("first page") << 2 << qint64(1) << qint64(0) << QStringList{"5", "4"};
    QTest::newRow("third page") << 2 << qint64(3) << qint64(4) << QStringList{"1"};
    QTest::newRow("page 0 is the first") << 2 << qint64(0) << qint64(0) << QStringList{"5", "4"};
    QTest::newRow("negative page") << 2 << qint64(-7) << qint64(0) << QStringList{"5", "4"};
    // Page 9 of size 2 starts at row 16, beyond the five rows, and gives nothing rather than an
    // error.
    QTest::newRow("beyond the rows") << 2 << qint64(9) << qint64(16) << none;
    // (page − 1) × 40 would not fit in a qint64, so the offset stops at 9223372036854775800, the
    // largest multiple of 40 that fits.
    QTest::newRow("a page number near 2^63")
        << 40 << std::numeric_limits<qint64>::max() << qint64(9223372036854775800) << none;
}

// The newest first, a window at a time: both back ends take the window and
// give the same rows.
void TestSqlDialect::pageWindowsBothAccept()
{
    QFETCH_GLOBAL(QString, backend);
    QFETCH(int, pageSize);
    QFETCH(qint64, page);
    QFETCH(qint64, offset);
    QFETCH(QStringList, rows);
    // The offset arithmetic is checked before any database is opened, so it still runs when the
    // back end is skipped.
    QCOMPARE(SqlDialect::rowOffset(pageSize, page), offset);

    ScratchDatabase scratch(backend);
    QSKIP_WITHOUT_DATABASE(scratch);
    TestConnection connection(scratch.location(), "pages", BusyPolicy::defaultLockWaitMs);
    QVERIFY2(connection.isOpen(), qPrintable(connection.error()));
    QSqlQuery query(connection.database());
    RUN(query, "create table solution (id integer primary key)");
    RUN(query, "insert into solution (id) values (1), (2), (3), (4), (5)");
    // Limit and offset are bound as values, which both back ends must accept in these clauses.
    RUN(query, "select id from solution order by id desc limit :limit offset :offset",
        {{":limit", pageSize}, {":offset", SqlDialect::rowOffset(pageSize, page)}});
    QCOMPARE(column(query), rows);
}

void TestSqlDialect::setupStatementsRun()
{
    QFETCH_GLOBAL(QString, backend);
    ScratchDatabase scratch(backend);
    QSKIP_WITHOUT_DATABASE(scratch);
    TestConnection connection(scratch.location(), "setup", BusyPolicy::defaultLockWaitMs);
    QVERIFY2(connection.isOpen(), qPrintable(connection.error()));
    const SqlDialect dialect = dialectOf(connection);

    QSqlQuery query(connection.database());
    // Both lists run on either back end, so an empty list for PostgreSQL still goes through the
    // loop without error.
    for (const QString& statement : dialect.databaseSetup() + dialect.connectionSetup(256, 0))
        RUN(query, statement);
    if (dialect.isPostgres()) {
        QVERIFY(dialect.databaseSetup().isEmpty());
        QVERIFY(dialect.connectionSetup(256, 0).isEmpty());
        return;
    }
    // SQLite reports the journal mode the setup chose: write-ahead logging.
    RUN(query, "pragma journal_mode");
    QCOMPARE(column(query), QStringList{"wal"});
    RUN(query, "pragma cache_size");
    // SQLite reads a negative cache size as kibibytes rather than pages, so the 256 passed in
    // comes back as -256.
    QCOMPARE(column(query), QStringList{"-256"});
}

// PostgreSQL reads a bare user as the session's role and refuses a bare
// freeze as a column name; quoted, both are plain columns on both.
void TestSqlDialect::quotedNamesAreColumns()
{
    QFETCH_GLOBAL(QString, backend);
    // quoted wraps a name in double quotes and doubles any quote inside it, so a"b becomes "a""b".
    QCOMPARE(SqlDialect::quoted("user"), QStringLiteral("\"user\""));
    QCOMPARE(SqlDialect::quoted("a\"b"), QStringLiteral("\"a\"\"b\""));
    ScratchDatabase scratch(backend);
    QSKIP_WITHOUT_DATABASE(scratch);
    TestConnection connection(scratch.location(), "quoted", BusyPolicy::defaultLockWaitMs);
    QVERIFY2(connection.isOpen(), qPrintable(connection.error()));

    QSqlQuery query(connection.database());
    // Names that PostgreSQL reads as keywords, or as the session's role, unless quoted.
    const QStringList names{"user", "desc", "freeze", "order", "limit"};
    QStringList columns;
    for (const QString& name : names)
        columns << SqlDialect::quoted(name) + QStringLiteral(" text");
    RUN(query, QStringLiteral("create table words (%1)").arg(columns.join(", ")));
    RUN(query, "insert into words (\"user\", \"desc\", \"freeze\", \"order\", \"limit\")"
               " values ('alice', 'd', 'f', 'o', 'l')");
    // The quoted user column compares as a plain column, so the single row inserted is counted.
    RUN(query, "select count(*) from words where \"user\" = :user", {{":user", "alice"}});
    QCOMPARE(column(query), QStringList{"1"});
}

QTEST_MAIN(TestSqlDialect)
#include "tst_sqldialect.moc"
