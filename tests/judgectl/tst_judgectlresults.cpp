/*
 * Drives the judgectl command line against a fresh judge database for each test, then checks what
 * it prints and what it leaves in the tables. addMatch and addSubmission write rows directly, as
 * the web pages would. playContest combines them into one finished contest, which the standings,
 * submissions and html exports are all compared against. Exit codes follow one pattern in every
 * test: 0 for success, 1 when the database state refuses the request, 2 when the arguments
 * themselves are wrong. The backup test runs a second SQLite connection on its own thread while
 * the copy is taken.
 */
#include "judgectlharness.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <atomic>
#include <thread>

// What the organiser does with the results of a contest, through the real
// program on a real judge database: the matches started in the pages, the
// results and submissions written out, a backup while a writer runs,
// sending submissions back to the judge.
class TestJudgectlResults : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before every test function, so each test starts from a new harness whose
    // database holds only problems 1001 and 1002.
    void init();

    void matchListShowsEveryStart();
    void matchSetReachesTheRunningMatch();
    void matchUnfreeze();

    void resultsExport_data();
    void resultsExport();
    void resultsOfAnEarlierMatch();
    void resultsExportRefuses_data();
    void resultsExportRefuses();
    void submissionsExport();
    void backupWhileAWriterRuns();
    void backupNeverOverwrites();

    void rejudgeSendsBackAndTakesBackCounters();
    void rejudgeRefusesUnclearSelections_data();
    void rejudgeRefusesUnclearSelections();

private:
    // A match as the pages record it; minutes from now (0: none).
    qint64 addMatch(int startMinute, int plannedEndMinute, int endedMinute, int mode = 2,
                    const QString& problems = QStringLiteral("1001,1002"), int freezeMinute = 0);
    // Writes a solution row and, for results of 4 or more, bumps the problem's counters; returns
    // the new id, or 0 when a statement fails.
    qint64 addSubmission(const QString& user, int problem, int result, int score = 0,
                         const QString& time = QString());

    // A match (with alice, bob, carol and the administrator) as the
    // pages would have recorded it; its number.
    qint64 playContest();

    // Replaced in init, so no rows or files carry over from one test function to the next.
    std::unique_ptr<JudgectlHarness> m_harness;
};

void TestJudgectlResults::init()
{
    m_harness = std::make_unique<JudgectlHarness>();
    QVERIFY(m_harness->init());
    // Both problems start at 0 accepted and 0 submitted; addSubmission and the rejudge test count
    // from these zeros.
    QVERIFY(m_harness->execute("insert into problem (id, title, timelimit, memorylimit, accepted,"
                               " submitted) values (1001, 'A', 1000, 256, 0, 0),"
                               " (1002, 'B', 1000, 256, 0, 0)"));
}

qint64 TestJudgectlResults::addMatch(int startMinute, int plannedEndMinute, int endedMinute,
                                     int mode, const QString& problems, int freezeMinute)
{
    // Truncated to whole seconds, e.g. 1700000000123 ms becomes 1700000000000; every stored time
    // below is an exact minute offset from it.
    const qint64 now = QDateTime::currentMSecsSinceEpoch() / 1000 * 1000;
    auto at = [now](int minute) {
        // Minute 0 stores the value 0, meaning no planned end or no freeze; any other minute is
        // milliseconds from now, e.g. -60 gives now - 3600000.
        return minute == 0 ? QVariant(0) : QVariant(now + minute * 60000LL);
    };
    // The ended column differs: minute 0 stores NULL rather than 0. The start always takes an
    // offset, even at minute 0.
    if (!m_harness->execute("insert into match_records (started, planned_end, ended, freeze,"
                            " problems, mode) values (?, ?, ?, ?, ?, ?)",
                            {now + startMinute * 60000LL, at(plannedEndMinute),
                             endedMinute == 0 ? QVariant() : at(endedMinute), at(freezeMinute),
                             problems, mode}))
        return 0;
    // The newest row's id is the one just inserted; 0 means the insert failed.
    return m_harness->scalar("select max(id) from match_records").toLongLong();
}

void TestJudgectlResults::matchListShowsEveryStart()
{
    // With no match yet the listing still succeeds: only the header on standard output, and the
    // note on standard error.
    CommandResult result = m_harness->run({"match", "list"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out,
             QStringLiteral("id\tstart\tplanned end\tend\tfreeze\tmode\tproblems\tstate\n"));
    QVERIFY(result.err.contains("no match was started yet"));
    // Match 1 was ended by hand at -120, before its planned end at -60, and has a freeze. Match 2
    // is past its planned end. Match 3 has no planned end.
    addMatch(-300, -60, -120, 2, "1001,1002", -150);
    addMatch(-50, -49, 0, 1, "1002");
    addMatch(-5, 0, 0, 3, "1001");
    result = m_harness->run({"match", "list"});
    QCOMPARE(result.exitCode, 0);
    const QStringList lines = result.out.split('\n', Qt::SkipEmptyParts);
    // The header plus one line per match, newest id first.
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines.at(1).startsWith("3\t") && lines.at(1).endsWith("\t3\t1001\trunning"),
             qPrintable(lines.at(1)));
    QVERIFY2(lines.at(2).startsWith("2\t") && lines.at(2).endsWith("\t1\t1002\tended as planned"),
             qPrintable(lines.at(2)));
    const QStringList first = lines.at(3).split('\t');
    QCOMPARE(first.size(), 8);
    QCOMPARE(first.at(0), QStringLiteral("1"));
    // Ended by hand two hours before its planned end: that is its end.
    QVERIFY(first.at(3) < first.at(2));
    QCOMPARE(first.at(7), QStringLiteral("ended"));
    // A freeze was set for match 1, so its freeze column is not the dash used for none.
    QVERIFY(first.at(4) != "-");
}

void TestJudgectlResults::matchSetReachesTheRunningMatch()
{
    // Its planned end lies an hour back and it has no ended time, so it is no longer running.
    const qint64 ended = addMatch(-300, -60, 0);
    // The command still exits 0, but the finished match keeps its problems.
    QCOMPARE(m_harness->run({"match", "set", "1002"}).exitCode, 0);
    QCOMPARE(m_harness->scalar("select problems from match_records where id = ?", {ended}),
             QVariant("1001,1002"));
    // Only the running match takes the new list, in the order given.
    const qint64 running = addMatch(-5, 60, 0);
    QCOMPARE(m_harness->run({"match", "set", "1002,1001"}).exitCode, 0);
    QCOMPARE(m_harness->scalar("select problems from match_records where id = ?", {running}),
             QVariant("1002,1001"));
    QCOMPARE(m_harness->scalar("select problems from match_records where id = ?", {ended}),
             QVariant("1001,1002"));
}

void TestJudgectlResults::matchUnfreeze()
{
    const qint64 id = addMatch(-300, -60, 0, 2, "1001", -90);
    // An unknown id is refused with 1 and a non-number with 2.
    QCOMPARE(m_harness->run({"match", "unfreeze", "7"}).exitCode, 1);
    QCOMPARE(m_harness->run({"match", "unfreeze", "x"}).exitCode, 2);
    const CommandResult result = m_harness->run({"match", "unfreeze", QString::number(id)});
    QCOMPARE(result.exitCode, 0);
    // With a single match in the table, the unqualified select reads that match.
    QCOMPARE(m_harness->scalar("select freeze_lifted from match_records"), QVariant(1));
}

qint64 TestJudgectlResults::addSubmission(const QString& user, int problem, int result, int score,
                                          const QString& time)
{
    // Submissions made without a time all share one fixed time string.
    const QString submitted = time.isEmpty() ? QStringLiteral("2025-03-01 10:00:00") : time;
    if (!m_harness->execute("insert into solution (code, uid, pid, lang, result, ip, submitime,"
                            " score) values ('x', ?, ?, 0, ?, '', ?, ?)",
                            {user, problem, result, submitted, score}))
        return 0;
    // Results below 4 leave the counters alone. A result of 4 or more adds one submitted, and
    // exactly 4 also adds one accepted; e.g. results 4, 6, 4 on 1001 leave it at 3 submitted, 2
    // accepted.
    if (result >= 4
        && !m_harness->execute("update problem set submitted = submitted + 1, accepted ="
                               " accepted + ? where id = ?",
                               {result == 4 ? 1 : 0, problem}))
        return 0;
    return m_harness->scalar("select max(id) from solution").toLongLong();
}

qint64 TestJudgectlResults::playContest()
{
    // Match mode 2, the whole hour long, started two hours ago.
    const qint64 id = addMatch(-120, -60, 0);
    // The stored start is read back, so submission times are minutes from the same value the
    // program measures from.
    const QDateTime start =
        QDateTime::fromMSecsSinceEpoch(m_harness
                                           ->scalar("select started from match_records where"
                                                    " id = ?",
                                                    {id})
                                           .toLongLong());
    // Each submission lands 30 seconds into its minute, e.g. at(10) is start + 630 s; the
    // penalties in resultsExport_data count it as minute 10.
    const auto at = [&](int minute) {
        return start.addSecs(minute * 60 + 30).toString("yyyy-MM-dd hh:mm:ss");
    };
    // judge becomes the administrator: its submission at minute 1 stays out of the standings but
    // is still included in the submissions export.
    m_harness->run({"settings", "set", "admin", "judge"});
    // Ids follow the order of these calls, 1 to 8; submissionsExport expects 2 to be alice's
    // accepted 1001 and 6 to be carol's.
    addSubmission("alice", 1001, 6, 0, at(3));
    addSubmission("alice", 1001, 4, 100, at(10));
    addSubmission("alice", 1002, 4, 100, at(20));
    addSubmission("bob", 1002, 4, 100, at(5));
    addSubmission("bob", 1001, 11, 0, at(7));
    addSubmission("carol, the second", 1001, 7, 0, at(30));
    addSubmission("judge", 1001, 4, 100, at(1));
    addSubmission("bob", 1001, 4, 100, at(70)); // after the end
    return id;
}

void TestJudgectlResults::resultsExport_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    // alice solves 1001 at minute 10 after one rejected try and 1002 at 20: penalty 10 + 20 + 20
    // for the try = 50, shown as +1 and +. bob's 1002 at minute 5 gives 5. His result-11 try on
    // 1001 shows as -, not counted as a try, while carol's result-7 try shows -1. Rows end in
    // CRLF, and the name with a comma is quoted.
    QTest::newRow("csv") << "csv"
                         << "rank,name,solved,penalty,1001,1002\r\n"
                            "1,alice,2,50,+1,+\r\n"
                            "2,bob,1,5,-,+\r\n"
                            "3,\"carol, the second\",0,0,-1,-\r\n";
    // The same standings in tab form; the last column matches each contestant's last accepted
    // minute (alice 20, bob 5, carol none, 0).
    QTest::newRow("tsv") << "tsv"
                         << "results\t1\n"
                            "alice\t1\t\t2\t50\t20\n"
                            "bob\t2\t\t1\t5\t5\n"
                            "carol, the second\t3\t\t0\t0\t0\n";
}

void TestJudgectlResults::resultsExport()
{
    QFETCH(QString, format);
    QFETCH(QString, expected);
    playContest();
    // Standard output, or a file.
    CommandResult result = m_harness->run({"results", "export", "--format", format});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, expected);
    // Given a path, the same text goes to that file, found under the harness folder.
    result = m_harness->run({"results", "export", "--format", format, "out.txt"});
    QCOMPARE(result.exitCode, 0);
    QFile file(m_harness->path("out.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), expected);
}

void TestJudgectlResults::resultsOfAnEarlierMatch()
{
    const qint64 contest = playContest();
    // A practice match afterwards, with nobody in it.
    addMatch(-10, 0, 0, 2, "1002");
    // Without --match the newest match is used: it lists only 1002 and nobody played in it, so
    // only the header comes out.
    CommandResult result = m_harness->run({"results", "export"});
    QCOMPARE(result.out, QStringLiteral("rank,name,solved,penalty,1002\r\n"));
    // --match picks the earlier contest by id and gives back its standings as in resultsExport.
    result = m_harness->run({"results", "export", "--match", QString::number(contest)});
    QVERIFY2(result.out.startsWith("rank,name,solved,penalty,1001,1002\r\n1,alice,2,50,"),
             qPrintable(result.out));
    // The printable page stands alone and shows the same cells.
    result = m_harness->run(
        {"results", "export", "--match", QString::number(contest), "--format", "html"});
    QCOMPARE(result.exitCode, 0);
    QVERIFY(result.out.startsWith("<!DOCTYPE html>"));
    QVERIFY(result.out.contains("<style>"));
    // The page carries its style inline and pulls in no stylesheet or script.
    QVERIFY(!result.out.contains("<link") && !result.out.contains("<script"));
    QVERIFY(
        result.out.contains("<td class=\"name\">carol, the second</td><td class=\"bad\">-1</td>"));
    QVERIFY(result.out.contains("<td class=\"ok\">+1</td>"));
    // The administrator is left out of this page as well.
    QVERIFY(!result.out.contains(">judge<"));
}

void TestJudgectlResults::resultsExportRefuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // State refusals exit 1 and a bad format exits 2; each message names the cause.
    QTest::newRow("no match yet") << QStringList{"results", "export"} << 1
                                  << "no match was started yet";
    QTest::newRow("unknown match")
        << QStringList{"results", "export", "--match", "4"} << 1 << "there is no match 4";
    QTest::newRow("unknown format") << QStringList{"results", "export", "--format", "xls"} << 2
                                    << "--format is csv, html or tsv";
}

void TestJudgectlResults::resultsExportRefuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const CommandResult result = m_harness->run(arguments);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    // A refused export writes nothing to standard output.
    QCOMPARE(result.out, QString());
}

void TestJudgectlResults::submissionsExport()
{
    const qint64 contest = playContest();
    // Run first; the checks below then expect language 1 to be named "C++ (g++)" and saved with
    // the .cpp extension.
    QVERIFY(m_harness->run({"compilers", "detect"}).exitCode == 0);
    // Non-ASCII source text checks that the file is written and read back as UTF-8.
    m_harness->execute("update solution set lang = 1, code = 'int main() { /* 中文 */ }' where"
                       " id = 2");
    CommandResult result = m_harness->run({"submissions", "export", "all"});
    QCOMPARE(result.exitCode, 0);
    QDir all(m_harness->path("all"));
    // All eight submissions, each in its own file, plus index.csv.
    QCOMPARE(all.entryList(QDir::Files).size(), 8 + 1);
    QFile source(all.filePath("2.cpp"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(source.readAll()), QString("int main() { /* 中文 */ }"));
    QFile index(all.filePath("index.csv"));
    QVERIFY(index.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(index.readAll()).split("\r\n", Qt::SkipEmptyParts);
    // The header plus eight rows in id order, so row 2 is submission 2 and row 6 is carol's, whose
    // name is quoted for its comma.
    QCOMPARE(rows.size(), 9);
    QCOMPARE(rows.at(0),
             QString("id,user,problem,language,verdict,score,time,memory,submit time,file"));
    QVERIFY2(rows.at(2).startsWith("2,alice,1001,C++ (g++),Accepted,100,0,0,"),
             qPrintable(rows.at(2)));
    QVERIFY(rows.at(2).endsWith(",2.cpp"));
    QVERIFY(rows.at(6).startsWith("6,\"carol, the second\",1001,"));

    // One match: its window only (the late submission stays out), the
    // administrator's included.
    result = m_harness->run({"submissions", "export", "--match", QString::number(contest), "m"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(QDir(m_harness->path("m")).entryList(QDir::Files).size(), 7 + 1);
    // A folder that is not empty is refused.
    result = m_harness->run({"submissions", "export", "m"});
    // Exporting into a folder that is not empty exits 1 and writes nothing there.
    QCOMPARE(result.exitCode, 1);
    QVERIFY(result.err.contains("is not empty"));
}

// The copy is taken while another connection keeps committing pairs of
// writes (a submission and its problem's counter): whatever moment it
// shows, the pair is whole in it, and it passes SQLite's integrity check.
void TestJudgectlResults::backupWhileAWriterRuns()
{
    // Enough data that the copy takes a while.
    const QString code(4000, QLatin1Char('x'));
    // 3000 seed rows of 4000 characters each on problem 1002, about 12 MB of code.
    QVERIFY(m_harness->execute("with recursive n(i) as (select 1 union all select i + 1 from n"
                               " where i < 3000) insert into solution (code, uid, pid, lang,"
                               " result, ip, score) select ?, 'seed', 1002, 0, 4, '', 100 from n",
                               {code}));
    // Brings the counter in line with the seeded rows, so counter and row count agree before the
    // writer starts.
    QVERIFY(m_harness->execute("update problem set submitted = 3000 where id = 1002"));
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    QString writerError;
    // Captures locals by reference; the thread is joined before any of them go out of scope.
    std::thread writer([&] {
        // The thread makes its own named connection, because a Qt database connection is used only
        // on the thread that created it.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "writer");
        db.setDatabaseName(m_harness->databasePath());
        // Waits up to 10 s for a lock instead of failing at once while the backup reads.
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=10000");
        if (!db.open()) {
            writerError = db.lastError().text();
            return;
        }
        {
            QSqlQuery query(db);
            while (!stop) {
                // Each pass commits a submission and its counter bump in one transaction, so a
                // consistent snapshot holds both or neither.
                const bool ok = db.transaction()
                                && query.exec("insert into solution (code, uid, pid, lang, result,"
                                              " ip) values ('y', 'w', 1002, 0, 4, '')")
                                && query.exec("update problem set submitted = submitted + 1"
                                              " where id = 1002")
                                && db.commit();
                // On failure the error is kept for the main thread to report, the open transaction
                // is undone, and the writer stops.
                if (!ok) {
                    writerError = query.lastError().text() + db.lastError().text();
                    db.rollback();
                    break;
                }
                ++written;
            }
        }
        db.close();
    });
    // The backup starts only once the writer has committed more than ten pairs, or has failed.
    QTRY_VERIFY(written > 10 || !writerError.isEmpty());
    const CommandResult result = m_harness->run({"backup", "copy.db"});
    const int duringBackup = written;
    // At least one more commit after the backup shows that the writer kept running past it.
    QTRY_VERIFY(written > duringBackup || !writerError.isEmpty());
    // Stop, join, and only then remove the connection, once nothing uses it.
    stop = true;
    writer.join();
    QSqlDatabase::removeDatabase("writer");
    QVERIFY2(writerError.isEmpty(), qPrintable(writerError));
    QCOMPARE(result.exitCode, 0);
    // The program reports its own integrity check on standard error.
    QVERIFY2(result.err.contains("integrity check"), qPrintable(result.err));

    QSqlDatabase copy = QSqlDatabase::addDatabase("QSQLITE", "copy");
    copy.setDatabaseName(m_harness->path("copy.db"));
    QVERIFY(copy.open());
    {
        QSqlQuery query(copy);
        QVERIFY(query.exec("pragma integrity_check") && query.next());
        QCOMPARE(query.value(0).toString(), QString("ok"));
        QVERIFY(query.exec("select (select submitted from problem where id = 1002),"
                           " (select count(*) from solution where pid = 1002)"));
        QVERIFY(query.next());
        // Counter equal to row count means no pair was split in the copy; more than 3000 rows
        // means writer commits made it in.
        QCOMPARE(query.value(0).toInt(), query.value(1).toInt());
        QVERIFY(query.value(1).toInt() > 3000);
    }
    copy.close();
    // The handle is dropped first, because removeDatabase expects no QSqlDatabase to refer to the
    // connection any longer.
    copy = QSqlDatabase();
    QSqlDatabase::removeDatabase("copy");
    // No partial file is left beside it.
    QCOMPARE(QDir(m_harness->path(".")).entryList({"copy.db*"}, QDir::Files),
             QStringList{"copy.db"});
}

void TestJudgectlResults::backupNeverOverwrites()
{
    // The file's bytes are compared afterwards to show they were left as they were.
    m_harness->writeFile("taken.db", "precious");
    const CommandResult result = m_harness->run({"backup", "taken.db"});
    QCOMPARE(result.exitCode, 1);
    QVERIFY(result.err.contains("never overwrites"));
    QFile file(m_harness->path("taken.db"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("precious"));
    // A target folder that does not exist is refused with 1 as well.
    QCOMPARE(m_harness->run({"backup", "no/such/folder/x.db"}).exitCode, 1);
}

void TestJudgectlResults::rejudgeSendsBackAndTakesBackCounters()
{
    addSubmission("alice", 1001, 4, 100);
    addSubmission("alice", 1001, 6);
    addSubmission("bob", 1001, 4, 100);
    // Now 1001 stands at 3 submitted, 2 accepted. bob's 1002 row has result 0, below 4, so it
    // counted nothing.
    addSubmission("bob", 1002, 0);
    // Sends back 1001's submissions with result 4, ids 1 and 3. Both leave the counters, so 3/2
    // becomes 1/0, and they join the waiting id 4 at result 0. Standard output holds only the
    // count.
    CommandResult result = m_harness->run({"rejudge", "--problem", "1001", "--result", "4"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QStringLiteral("2\n"));
    QVERIFY2(result.err.contains("sent 2 submission(s) back"), qPrintable(result.err));
    QCOMPARE(m_harness->scalar("select group_concat(id) from solution where result = 0"),
             QVariant("1,3,4"));
    QCOMPARE(m_harness->scalar("select submitted || '/' || accepted from problem where id = 1001"),
             QVariant("1/0"));

    // Both of bob's submissions already wait at result 0, so none is sent; they are only reported.
    result = m_harness->run({"rejudge", "--user", "bob"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QStringLiteral("0\n"));
    QVERIFY2(result.err.contains("2 more were waiting"), qPrintable(result.err));

    // Spaces after commas are accepted. Submission 2 is sent back, turning 1/0 into 0/0, because
    // its result 6 counted only as submitted; 4 is already waiting.
    result = m_harness->run({"rejudge", "--submission", "2, 4"});
    QCOMPARE(result.out, QStringLiteral("1\n"));
    QCOMPARE(m_harness->scalar("select submitted || '/' || accepted from problem where id = 1001"),
             QVariant("0/0"));
    // One rejudges row for each submission sent back: 2 + 0 + 1.
    QCOMPARE(m_harness->scalar("select count(*) from rejudges"), QVariant(3));
}

void TestJudgectlResults::rejudgeRefusesUnclearSelections_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Exactly one selection must be given: none and two are refused alike.
    QTest::newRow("nothing chosen") << QStringList{"rejudge"} << "give exactly one of";
    QTest::newRow("two chosen") << QStringList{"rejudge", "--problem", "1001", "--user", "bob"}
                                << "give exactly one of";
    QTest::newRow("bad number") << QStringList{"rejudge", "--submission", "3,x"}
                                << "\"x\" is not a submission number";
    QTest::newRow("bad result") << QStringList{"rejudge", "--problem", "1001", "--result", "2"}
                                << "--result takes a whole number from 4 to 15";
}

void TestJudgectlResults::rejudgeRefusesUnclearSelections()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // One accepted submission, which every refused call must leave at result 4.
    addSubmission("alice", 1001, 4, 100);
    const CommandResult result = m_harness->run(arguments);
    // Every unclear selection is an argument error, exit 2.
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QCOMPARE(m_harness->scalar("select result from solution"), QVariant(4));
}

QTEST_GUILESS_MAIN(TestJudgectlResults)
#include "tst_judgectlresults.moc"
