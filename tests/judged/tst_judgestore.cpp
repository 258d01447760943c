/*
 * Tests JudgeStore and Rejudge directly on a SQLite file: init builds a fresh database in a
 * temporary directory with the judge schema and one problem, 1001, and cleanup drops it, so each
 * slot starts from the same state. The test's own connection, named "test", seeds and inspects
 * rows with plain SQL through query() and integer(), while store() opens more JudgeStore objects
 * on the same file, each registering worker names under host and a pid. Claims, progress, verdicts
 * and releases go through those stores, and the checks read solution, problem, judge_workers and
 * judge_messages back through the test connection.
 */
#include "judgeschema.h"
#include "judgestore.h"
#include "rejudge.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// The host every registered worker reports; releaseStaleClaims asks about processes only for rows
// on this host.
const QString host = QStringLiteral("testhost");

} // namespace

// The judge's statements on a real SQLite file, with several connections
// playing several workers and judge processes.
class TestJudgeStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void refusesMissingAndForeignFiles();
    void onlyOneWorkerWinsAClaim();
    void claimsGoInIdOrder();
    void sentBackSubmissionsWaitBehindFreshOnes();
    void countersMatchARecountThroughRejudges();
    void verdictWritesEverythingAtOnce();
    void lostClaimWritesNothing();
    void releaseGivesTheSubmissionBack();
    void staleClaimsAreReleased();
    void heartbeatBringsBackADroppedRow();
    void claimWaitsForABusyDatabase();

private:
    QSqlQuery query(const QString& sql, const QVariantList& values = {});
    int integer(const QString& sql, const QVariantList& values = {});
    qint64 submit(int problem = 1001);
    std::unique_ptr<JudgeStore> store(const QStringList& workers, qint64 pid = 100);

    // Owns the directory holding judge.db; resetting it in cleanup removes the file.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    QSqlDatabase m_db;
};

void TestJudgeStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath("judge.db");
    // A named connection, so it can be removed by name in cleanup.
    m_db = QSqlDatabase::addDatabase("QSQLITE", "test");
    m_db.setDatabaseName(m_path);
    QVERIFY(m_db.open());
    QString error;
    // Builds the judge tables on the empty file; the problem row below starts both counters at 0.
    QVERIFY2(JudgeSchema::create(m_db, &error), qPrintable(error));
    query("insert into problem (id, title, memorylimit, timelimit, accepted, submitted, data)"
          " values (1001, 'A+B', 64, 1000, 0, 0, x'00')");
}

void TestJudgeStore::cleanup()
{
    m_db.close();
    // The handle is cleared before removeDatabase, which Qt expects once no QSqlDatabase still
    // refers to the connection.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase("test");
    m_dir.reset();
}

// Prepares sql and binds values in order; a failed statement only warns, and the query is returned
// either way.
QSqlQuery TestJudgeStore::query(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(m_db);
    q.prepare(sql);
    for (const QVariant& value : values)
        q.addBindValue(value);
    if (!q.exec())
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q;
}

// The first column of the first row as an int, or -1 when there is no row, such as after a failed
// statement.
int TestJudgeStore::integer(const QString& sql, const QVariantList& values)
{
    QSqlQuery q = query(sql, values);
    return q.next() ? q.value(0).toInt() : -1;
}

// Inserts a pending submission (result 0) by alice for problem and returns its row id.
qint64 TestJudgeStore::submit(int problem)
{
    QSqlQuery q = query("insert into solution (code,uid,pid,lang,result,ip)"
                        " values('x','alice',?,0,0,'127.0.0.1');",
                        {problem});
    return q.lastInsertId().toLongLong();
}

// Opens a JudgeStore on the test file and registers workers under host and pid; a failure only
// warns, so the calls that follow fail in the test itself.
std::unique_ptr<JudgeStore> TestJudgeStore::store(const QStringList& workers, qint64 pid)
{
    auto opened = std::make_unique<JudgeStore>();
    if (!opened->open(m_path) || !opened->registerWorkers(workers, host, pid))
        qWarning("%s", qPrintable(opened->error()));
    return opened;
}

void TestJudgeStore::refusesMissingAndForeignFiles()
{
    JudgeStore missing;
    // Opening a path that does not exist fails and must not create the file.
    QVERIFY(!missing.open(m_dir->filePath("nothing.db")));
    QVERIFY(missing.error().contains("does not exist"));
    QVERIFY(!QFileInfo::exists(m_dir->filePath("nothing.db")));

    // An empty file is a valid path but not a judge database.
    QFile foreign(m_dir->filePath("foreign.db"));
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    foreign.close();
    JudgeStore other;
    QVERIFY(!other.open(foreign.fileName()));
    QVERIFY2(other.error().contains("not a judge database"), qPrintable(other.error()));
}

void TestJudgeStore::onlyOneWorkerWinsAClaim()
{
    const qint64 id = submit();
    // Two stores with different pids stand for two judge processes.
    auto first = store({"a"}, 100);
    auto second = store({"b"}, 200);
    QCOMPARE(first->claimNext("a"), id);
    // 0 means nothing was claimed: the only submission is already taken.
    QCOMPARE(second->claimNext("b"), qint64(0));
    // Claiming sets result 1 and records the submission on the worker's row.
    QCOMPARE(integer("select result from solution where id = ?", {id}), 1);
    QCOMPARE(integer("select solution from judge_workers where name = 'a'"), int(id));
    QCOMPARE(integer("select count(*) from judge_workers where solution is not null"), 1);
}

void TestJudgeStore::claimsGoInIdOrder()
{
    const qint64 first = submit();
    const qint64 second = submit();
    const qint64 third = submit();
    auto judge = store({"a", "b", "c"});
    // Claims follow ascending id, one per worker.
    QCOMPARE(judge->claimNext("a"), first);
    QCOMPARE(judge->claimNext("b"), second);
    QCOMPARE(judge->claimNext("c"), third);
    // A worker without its row cannot prove a claim, so it makes none.
    const qint64 fourth = submit();
    QCOMPARE(judge->claimNext("nobody"), qint64(0));
    QCOMPARE(integer("select result from solution where id = ?", {fourth}), 0);
}

void TestJudgeStore::sentBackSubmissionsWaitBehindFreshOnes()
{
    const qint64 old = submit();
    auto judge = store({"a"});
    QCOMPARE(judge->claimNext("a"), old);
    JudgeStore::Verdict verdict;
    verdict.submissionId = old;
    verdict.problemId = 1001;
    verdict.result = 6;
    // A final verdict, so the rejudge below has something to send back.
    QCOMPARE(judge->writeVerdict(verdict, "a"), JudgeStore::Write::Done);

    QSqlQuery sendBack(m_db);
    Rejudge::Selection selection;
    selection.submissions = {old};
    Rejudge::Outcome outcome;
    QString error;
    // Sends the old submission back for judging through the test's connection.
    QVERIFY2(Rejudge::run(sendBack, selection, &outcome, &error), qPrintable(error));
    QCOMPARE(outcome.sent, 1);
    // Two contestants submit after the rejudge was asked for: theirs come first.
    const qint64 fresh1 = submit();
    const qint64 fresh2 = submit();
    // Submitted after the rejudge was asked for, fresh1 is claimed ahead of old.
    QCOMPARE(judge->claimNext("a"), fresh1);
    QCOMPARE(judge->releaseClaim(fresh1, "a"), JudgeStore::Write::Done);
    QCOMPARE(judge->claimNext("a"), fresh1); // a fresh one given back is still fresh
    QCOMPARE(judge->releaseClaim(fresh1, "a"), JudgeStore::Write::Done);
    // With a second process, the two fresh ones go to different workers in id order.
    auto second = store({"b"}, 200);
    QCOMPARE(judge->claimNext("a"), fresh1);
    QCOMPARE(second->claimNext("b"), fresh2);
    QCOMPARE(judge->releaseClaim(fresh1, "a"), JudgeStore::Write::Done);
    QCOMPARE(second->releaseClaim(fresh2, "b"), JudgeStore::Write::Done);
    // Marking both fresh ones final leaves only the sent-back one to claim.
    query("update solution set result = 4 where id in (?, ?)", {fresh1, fresh2});
    QCOMPARE(judge->claimNext("a"), old);
}

void TestJudgeStore::countersMatchARecountThroughRejudges()
{
    // Verdicts written, sent back and written again many times over, with
    // an idle judge's claims in between: the counters always equal what a
    // count of the verdicts gives.
    query("insert into problem (id, title, memorylimit, timelimit, accepted, submitted, data)"
          " values (1002, 'B', 64, 1000, 0, 0, x'00')");
    // Twelve submissions alternating between problems 1001 and 1002.
    QList<qint64> ids;
    for (int i = 0; i < 12; ++i)
        ids << submit(1001 + i % 2);
    auto judge = store({"a"});
    const auto judgeEverything = [&](int round) {
        while (const qint64 id = judge->claimNext("a")) {
            JudgeStore::Verdict verdict;
            verdict.submissionId = id;
            verdict.problemId = integer("select pid from solution where id = ?", {id});
            // Codes cycle by (id + round) % 3: 0 gives 4, 1 gives 6, 2 gives 11. For id 5, round 0
            // gives 11 and round 1 gives 4, so rejudged counters move between accepted and not.
            verdict.result = (id + round) % 3 == 0 ? 4 : (id + round) % 3 == 1 ? 6 : 11;
            QCOMPARE(judge->writeVerdict(verdict, "a"), JudgeStore::Write::Done);
        }
    };
    const auto recountAgrees = [&] {
        // Counts problems whose counters differ from a recount; 0 means every problem agrees.
        return integer("select count(*) from problem p where submitted <>"
                       " (select count(*) from solution s where s.pid = p.id and s.result >= 4)"
                       " or accepted <>"
                       " (select count(*) from solution s where s.pid = p.id and s.result = 4)")
               == 0;
    };
    judgeEverything(0);
    QVERIFY(recountAgrees());
    QCOMPARE(integer("select sum(submitted) from problem"), ids.size());
    QSqlQuery sendBack(m_db);
    QString error;
    Rejudge::Outcome outcome;
    for (int round = 1; round <= 6; ++round) {
        Rejudge::Selection selection;
        // Rounds 3 and 6 select problem 1002, rounds 1 and 4 the user alice, rounds 2 and 5 three
        // listed ids; round 4 also narrows the selection to result 4.
        if (round % 3 == 0)
            selection.problem = 1002;
        else if (round % 3 == 1)
            selection.user = QStringLiteral("alice");
        else
            selection.submissions = {ids.at(1), ids.at(4), ids.at(7)};
        if (round == 4)
            selection.result = 4;
        // One submission is in the judge's hands while the rejudge is asked for.
        const qint64 inHand = submit(1001);
        QCOMPARE(judge->claimNext("a"), inHand);
        QVERIFY2(Rejudge::run(sendBack, selection, &outcome, &error), qPrintable(error));
        QVERIFY(recountAgrees());
        JudgeStore::Verdict verdict;
        verdict.submissionId = inHand;
        verdict.problemId = 1001;
        verdict.result = 4;
        QCOMPARE(judge->writeVerdict(verdict, "a"), JudgeStore::Write::Done);
        ids << inHand;
        judgeEverything(round);
        QVERIFY2(recountAgrees(), qPrintable(QStringLiteral("round %1").arg(round)));
    }
    // Each of the 18 submissions, 12 plus one per round, ends with exactly one counted verdict.
    QCOMPARE(integer("select sum(submitted) from problem"), ids.size());
}

void TestJudgeStore::verdictWritesEverythingAtOnce()
{
    const qint64 id = submit();
    auto judge = store({"a"});
    QCOMPARE(judge->claimNext("a"), id);
    QCOMPARE(judge->setProgress(id, "a", 3), JudgeStore::Write::Done);
    // An earlier message for the same submission must be replaced, not added to.
    query("insert into judge_messages (solution, message) values (?, 'old')", {id});
    JudgeStore::Verdict verdict;
    verdict.submissionId = id;
    verdict.problemId = 1001;
    verdict.result = 4;
    verdict.score = 100;
    verdict.timeMs = 15;
    // 5 << 30 = 5368709120 bytes, too big for 32 bits, checks that the memory column keeps 64-bit
    // values.
    verdict.memoryBytes = quint64(5) << 30;
    verdict.message = "new";
    QCOMPARE(judge->writeVerdict(verdict, "a"), JudgeStore::Write::Done);
    QSqlQuery row = query("select result, score, time, memory from solution where id = ?", {id});
    QVERIFY(row.next());
    QCOMPARE(row.value(0).toInt(), 4);
    QCOMPARE(row.value(1).toInt(), 100);
    QCOMPARE(row.value(2).toInt(), 15);
    QCOMPARE(row.value(3).toLongLong(), qint64(5) << 30);
    QCOMPARE(integer("select submitted from problem where id = 1001"), 1);
    QCOMPARE(integer("select accepted from problem where id = 1001"), 1);
    QCOMPARE(integer("select count(*) from judge_messages where solution = ?", {id}), 1);
    QCOMPARE(integer("select count(*) from judge_messages where message = 'new'"), 1);
    // The verdict also frees the worker's claim.
    QCOMPARE(integer("select count(*) from judge_workers where solution is not null"), 0);
    // Written once: a second write finds no claim.
    QCOMPARE(judge->writeVerdict(verdict, "a"), JudgeStore::Write::NotOwner);
    QCOMPARE(integer("select submitted from problem where id = 1001"), 1);
}

void TestJudgeStore::lostClaimWritesNothing()
{
    const qint64 id = submit();
    auto slow = store({"slow"}, 100);
    QCOMPARE(slow->claimNext("slow"), id);
    // Another judge took the worker for dead and gave the claim back.
    auto other = store({"other"}, 200);
    // Removing slow's worker row leaves its claim held by nobody, so releaseStaleClaims gives it
    // back.
    query("delete from judge_workers where name = 'slow'");
    QCOMPARE(other->releaseStaleClaims(host, 200, 30, [](qint64) { return true; }), 1);
    QCOMPARE(other->claimNext("other"), id);

    // Every write from the worker that lost the claim is refused, and the new owner's claim and
    // the problem counter are untouched.
    QCOMPARE(slow->setProgress(id, "slow", 3), JudgeStore::Write::NotOwner);
    JudgeStore::Verdict verdict;
    verdict.submissionId = id;
    verdict.problemId = 1001;
    verdict.result = 6;
    QCOMPARE(slow->writeVerdict(verdict, "slow"), JudgeStore::Write::NotOwner);
    QCOMPARE(slow->releaseClaim(id, "slow"), JudgeStore::Write::NotOwner);
    QCOMPARE(integer("select result from solution where id = ?", {id}), 1);
    QCOMPARE(integer("select submitted from problem where id = 1001"), 0);
}

void TestJudgeStore::releaseGivesTheSubmissionBack()
{
    const qint64 id = submit();
    auto judge = store({"a"});
    QCOMPARE(judge->claimNext("a"), id);
    QCOMPARE(judge->releaseClaim(id, "a"), JudgeStore::Write::Done);
    // Release returns the submission to result 0 and clears the worker's claim, so it can be
    // claimed again.
    QCOMPARE(integer("select result from solution where id = ?", {id}), 0);
    QCOMPARE(integer("select count(*) from judge_workers where solution is not null"), 0);
    QCOMPARE(judge->claimNext("a"), id);
}

void TestJudgeStore::staleClaimsAreReleased()
{
    const qint64 silent = submit();
    const qint64 dead = submit();
    const qint64 alive = submit();
    const qint64 elsewhere = submit();
    // ISO timestamps two minutes old and current, used for both started and last_seen.
    const QString old = QDateTime::currentDateTimeUtc().addSecs(-120).toString(Qt::ISODateWithMs);
    const QString fresh = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    // All four are marked in progress, at result 2.
    query("update solution set result = 2");
    const auto worker = [&](const QString& name, const QString& where, int pid, const QString& seen,
                            qint64 held) {
        query("insert into judge_workers (name, host, pid, started, last_seen, solution)"
              " values (?, ?, ?, ?, ?, ?)",
              {name, where, pid, seen, seen, held});
    };
    // silent is on another host, last seen 120 s ago, past the 30 given; dead and alive are this
    // host's pids 2 and 3; elsewhere is on another host and seen now.
    worker("silent", "far", 1, old, silent);
    worker("dead", host, 2, fresh, dead);
    worker("alive", host, 3, fresh, alive);
    worker("elsewhere", "far", 2, fresh, elsewhere);
    // An orphan at result 3 that no worker row holds.
    const qint64 orphan = submit();
    query("update solution set result = 3 where id = ?", {orphan});

    JudgeStore judge;
    QVERIFY(judge.open(m_path));
    QList<qint64> asked;
    // The callback answers whether a pid on this host is still running; only pid 3 is.
    const int released = judge.releaseStaleClaims(host, 99, 30, [&](qint64 pid) {
        asked.append(pid);
        return pid == 3;
    });
    QCOMPARE(released, 3); // silent, dead and the orphan nobody held
    std::sort(asked.begin(), asked.end());
    QCOMPARE(asked, (QList<qint64>{2, 3})); // only this host's processes
    QCOMPARE(integer("select result from solution where id = ?", {silent}), 0);
    QCOMPARE(integer("select result from solution where id = ?", {dead}), 0);
    QCOMPARE(integer("select result from solution where id = ?", {orphan}), 0);
    QCOMPARE(integer("select result from solution where id = ?", {alive}), 2);
    QCOMPARE(integer("select result from solution where id = ?", {elsewhere}), 2);
    // The rows of silent and dead are gone; alive and elsewhere remain.
    QCOMPARE(integer("select count(*) from judge_workers"), 2);
}

void TestJudgeStore::heartbeatBringsBackADroppedRow()
{
    auto judge = store({"a", "b"});
    // b's row is dropped behind the store's back, and the heartbeat writes it again.
    query("delete from judge_workers where name = 'b'");
    QVERIFY(judge->heartbeat({"a", "b"}, host, 100));
    QCOMPARE(integer("select count(*) from judge_workers where host = ? and pid = 100", {host}), 2);
    // removeWorkers deletes every row of this host and pid.
    QVERIFY(judge->removeWorkers(host, 100));
    QCOMPARE(integer("select count(*) from judge_workers"), 0);
}

void TestJudgeStore::claimWaitsForABusyDatabase()
{
    const qint64 id = submit();
    auto judge = store({"a"});
    // Another connection holds the write lock for a moment, as the pages
    // do while they insert.
    std::atomic<bool> locked{false};
    // The holder makes its own named connection and uses it only in this thread, as Qt connections
    // require.
    std::thread holder([&] {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "holder");
        other.setDatabaseName(m_path);
        other.open();
        {
            QSqlQuery q(other);
            // begin immediate takes SQLite's write lock at once, before the flag is raised.
            q.exec("begin immediate");
            q.exec("update problem set title = 'busy' where id = 1001");
            locked = true;
            QThread::msleep(400);
            q.exec("commit");
        }
        other.close();
    });
    // Waits until the lock is held, so the claim below meets it.
    while (!locked)
        QThread::msleep(1);
    // Made while the lock is held for up to 400 ms, the claim still succeeds: claimNext waits
    // instead of failing.
    QCOMPARE(judge->claimNext("a"), id);
    holder.join();
    // Removed only after the thread has closed its connection.
    QSqlDatabase::removeDatabase("holder");
    QCOMPARE(integer("select result from solution where id = ?", {id}), 1);
}

QTEST_GUILESS_MAIN(TestJudgeStore)
#include "tst_judgestore.moc"
