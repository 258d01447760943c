/*
 * Wraps one named SQL connection and runs the judge's queue, verdict and worker-registry
 * statements on it. Every write goes through transaction(), which retries with a short random
 * sleep while the database reports busy or locked. Writes that only the claim's owner may make go
 * through writeAsOwner(), where a body that rolls back becomes NotOwner. Claiming moves a
 * submission's result from 0 to 1 and records it in the worker's row. writeVerdict, releaseClaim
 * and releaseStaleClaims undo that pairing, the last by sweeping every claim left without a holder
 * row.
 */
#include "judgestore.h"

#include "judgeschema.h"
#include "resultcode.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

namespace {

// Every statement waits this long for a lock held by another connection;
// a transaction that still finds the database busy starts over.
constexpr int busyTimeoutMs = 5000;
constexpr int busyAttempts = 6;

// Gives each store a distinct connection name, because Qt's named connections are process-wide
// while each thread owns its own store. The counter is atomic because stores are built on several
// threads.
QAtomicInteger<quint64> connectionCounter;

bool isBusy(const QSqlError& error)
{
    // SQLITE_BUSY and SQLITE_LOCKED, as the driver reports them.
    const QString code = error.nativeErrorCode();
    // The text match treats any error mentioning "locked" as busy, whatever its native code.
    return code == QLatin1String("5") || code == QLatin1String("6")
           || error.text().contains(QLatin1String("locked"), Qt::CaseInsensitive);
}

} // namespace

JudgeStore::JudgeStore()
    : m_connectionName(QStringLiteral("judged-%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
}

JudgeStore::~JudgeStore()
{
    if (m_database.isValid()) {
        m_database.close();
        // The handle is dropped before removeDatabase because Qt keeps and warns about a
        // connection still referred to. A store that failed the file check never registered a
        // connection and skips this.
        m_database = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

QString JudgeStore::now()
{
    // Fixed-format UTC text with milliseconds sorts in time order as text, which the last_seen <
    // :threshold comparison in releaseStaleClaims relies on.
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

bool JudgeStore::open(const QString& path)
{
    // SQLite would create a missing file; the judge only joins an existing one.
    if (!QFileInfo(path).isFile()) {
        m_error = QStringLiteral("the judge database %1 does not exist").arg(path);
        return false;
    }
    m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_database.setDatabaseName(path);
    // SQLite waits up to 5 s inside each statement before reporting busy, so transaction()'s
    // retries only handle locks that outlast that wait.
    m_database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!m_database.open()) {
        m_error = QStringLiteral("cannot open %1: %2").arg(path, m_database.lastError().text());
        return false;
    }
    // The shared tables are checked before the judge's own tables are added, so a wrong file is
    // left unchanged.
    if (!checkSharedTables())
        return false;
    QString schemaError;
    // Every failure of ensureJudgeTables is retried, not only busy ones. There are up to six tries
    // 50 ms apart, and the last error text is reported.
    for (int attempt = 0; attempt < busyAttempts; ++attempt) {
        if (JudgeSchema::ensureJudgeTables(m_database, &schemaError))
            return true;
        QThread::msleep(50);
    }
    m_error = QStringLiteral("cannot add the judge's tables to %1: %2").arg(path, schemaError);
    return false;
}

bool JudgeStore::checkSharedTables()
{
    QSqlQuery query(m_database);
    // "where 0 = 1" returns no rows, so each select only proves that the table and every named
    // column exist.
    const bool ok =
        query.exec(QStringLiteral("select id, code, uid, pid, lang, result, score, time, memory"
                                  " from solution where 0 = 1"))
        && query.exec(QStringLiteral("select id, timelimit, memorylimit, accepted, submitted, data"
                                     " from problem where 0 = 1"));
    if (!ok)
        m_error = QStringLiteral("%1 is not a judge database: %2")
                      .arg(m_database.databaseName(), query.lastError().text());
    return ok;
}

bool JudgeStore::exec(QSqlQuery& query, const QString& statement, const QVariantMap& values)
{
    if (!query.prepare(statement)) {
        m_error = query.lastError().text();
        return false;
    }
    // Keys are bound as ":key", so callers write their map keys without the colon.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        query.bindValue(QLatin1Char(':') + it.key(), it.value());
    if (!query.exec()) {
        m_error = query.lastError().text();
        return false;
    }
    return true;
}

// Returns true for both Commit and Rollback, and *committed tells them apart. Busy is detected on
// a failing begin, a failing body query or a failing commit. Any other failure rolls back and
// returns false at once, keeping exec()'s message over the database's. A busy attempt sleeps 10 to
// 49 ms at random and then reruns the whole body, so bodies must be safe to repeat.
bool JudgeStore::transaction(const std::function<Step(QSqlQuery&)>& body, bool* committed)
{
    if (committed)
        *committed = false;
    m_error.clear();
    for (int attempt = 0; attempt < busyAttempts; ++attempt) {
        bool busy = false;
        if (m_database.transaction()) {
            Step step = Step::Fail;
            {
                // The query is scoped to this block so it is destroyed before commit or rollback
                // runs.
                QSqlQuery query(m_database);
                step = body(query);
                busy = step == Step::Fail && isBusy(query.lastError());
            }
            if (step == Step::Commit && m_database.commit()) {
                if (committed)
                    *committed = true;
                return true;
            }
            if (step == Step::Commit)
                busy = isBusy(m_database.lastError());
            m_database.rollback();
            if (step == Step::Rollback)
                return true;
        } else {
            busy = isBusy(m_database.lastError());
        }
        if (!busy) {
            // m_error was cleared on entry, so a message present here came from this body's
            // exec().
            if (m_error.isEmpty())
                m_error = m_database.lastError().text();
            return false;
        }
        QThread::msleep(10 + QRandomGenerator::global()->bounded(40));
    }
    m_error = QStringLiteral("the database stayed busy");
    return false;
}

JudgeStore::Write JudgeStore::writeAsOwner(const std::function<Step(QSqlQuery&)>& body)
{
    bool committed = false;
    if (!transaction(body, &committed))
        return Write::Failed;
    return committed ? Write::Done : Write::NotOwner;
}

// The "result between 1 and 3" guard stops any change once the submission has its verdict or is
// back in the queue. values is a copy, so :id is added without touching the caller's map.
// Placeholders in condition, like :name in setProgress, must be supplied in values.
JudgeStore::Step JudgeStore::updateJudgedSubmission(QSqlQuery& query, qint64 submissionId,
                                                    const QString& assignments, QVariantMap values,
                                                    const QString& condition)
{
    QString statement = QStringLiteral("update solution set ") + assignments
                        + QStringLiteral(" where id = :id and result between 1 and 3");
    if (!condition.isEmpty())
        statement += QStringLiteral(" and ") + condition;
    values.insert(QStringLiteral("id"), submissionId);
    if (!exec(query, statement, values))
        return Step::Fail;
    // One changed row means every guard held. For example, setProgress on a submission a stale
    // sweep reset to 0 changes 0 rows and rolls back.
    return query.numRowsAffected() == 1 ? Step::Commit : Step::Rollback;
}

qint64 JudgeStore::nextWaiting(bool sentBack, qint64 after)
{
    // Both walk the waiting submissions by the index on (result, id).
    QSqlQuery query(m_database);
    // Only :after is bound. "in" or "not in" is spliced in from a fixed pair chosen by sentBack.
    const QString statement =
        QStringLiteral("select id from solution where result = 0 and id > :after and id %1"
                       " (select solution from rejudges) order by id limit 1")
            .arg(sentBack ? QStringLiteral("in") : QStringLiteral("not in"));
    // A query error and an empty queue both give 0, but only the error sets m_error. Ids must
    // exceed after, which starts at 0, so 0 never names a real submission.
    if (!exec(query, statement, {{QStringLiteral("after"), after}}) || !query.next())
        return 0;
    return query.value(0).toLongLong();
}

qint64 JudgeStore::claimNext(const QString& worker)
{
    // Fresh submissions first, then those sent back to be judged again, so
    // judging a whole problem again never delays a contestant's verdict.
    for (const bool sentBack : {false, true}) {
        if (const qint64 claimed = claimNextOf(worker, sentBack))
            return claimed;
    }
    return 0;
}

// Tries each candidate once in id order. A lost race moves after past it, so the loop ends when
// nextWaiting runs out. With waiting ids 4, 7 and 9 and id 4 taken elsewhere, 7 is tried next. A
// database failure returns 0, like an empty queue.
qint64 JudgeStore::claimNextOf(const QString& worker, bool sentBack)
{
    qint64 after = 0;
    for (;;) {
        const qint64 candidate = nextWaiting(sentBack, after);
        if (candidate == 0)
            return 0;
        bool claimed = false;
        const bool ok = transaction(
            [&](QSqlQuery& query) {
                // Only one connection can move the row from 0 to 1.
                if (!exec(query,
                          QStringLiteral("update solution set result = 1"
                                         " where id = :id and result = 0"),
                          {{QStringLiteral("id"), candidate}}))
                    return Step::Fail;
                // Zero rows means another connection claimed it first; rolling back changes
                // nothing.
                if (query.numRowsAffected() != 1)
                    return Step::Rollback;
                if (!exec(query,
                          QStringLiteral("update judge_workers set solution = :id,"
                                         " last_seen = :now where name = :name"),
                          {{QStringLiteral("id"), candidate},
                           {QStringLiteral("now"), now()},
                           {QStringLiteral("name"), worker}}))
                    return Step::Fail;
                // Without its row the worker could never prove its claim.
                return query.numRowsAffected() == 1 ? Step::Commit : Step::Rollback;
            },
            &claimed);
        if (!ok)
            return 0;
        if (claimed)
            return candidate;
        after = candidate; // another worker won it, or our row is gone for now
    }
}

JudgeStore::Write JudgeStore::setProgress(qint64 submissionId, const QString& worker, int code)
{
    // The exists check ties the update to the claim: if the worker's row no longer names this
    // submission, nothing changes and the result is NotOwner. code must stay within 1 … 3, or
    // later guarded writes no longer match the row.
    return writeAsOwner([&](QSqlQuery& query) {
        return updateJudgedSubmission(
            query, submissionId, QStringLiteral("result = :code"),
            {{QStringLiteral("code"), code}, {QStringLiteral("name"), worker}},
            QStringLiteral("exists (select 1 from judge_workers"
                           " where name = :name and solution = :id)"));
    });
}

bool JudgeStore::loadSubmission(qint64 submissionId, Submission* submission)
{
    QSqlQuery query(m_database);
    if (!exec(query, QStringLiteral("select code, pid, lang from solution where id = :id"),
              {{QStringLiteral("id"), submissionId}}))
        return false;
    if (!query.next()) {
        m_error = QStringLiteral("submission %1 is gone").arg(submissionId);
        return false;
    }
    submission->id = submissionId;
    submission->code = query.value(0).toString();
    submission->problemId = query.value(1).toLongLong();
    submission->language = query.value(2).toInt();
    return true;
}

bool JudgeStore::loadProblem(qint64 problemId, Problem* problem)
{
    QSqlQuery query(m_database);
    if (!exec(query,
              QStringLiteral("select timelimit, memorylimit, data from problem where id = :id"),
              {{QStringLiteral("id"), problemId}}))
        return false;
    // A missing problem gives false with an empty error(), which separates it from a database
    // failure that keeps exec()'s message.
    if (!query.next()) {
        m_error.clear();
        return false;
    }
    problem->timeLimitMs = query.value(0).toInt();
    problem->memoryLimitMB = query.value(1).toInt();
    problem->data = query.value(2).toByteArray();
    return true;
}

JudgeStore::Write JudgeStore::writeVerdict(const Verdict& verdict, const QString& worker)
{
    const QVariantMap owner{{QStringLiteral("id"), verdict.submissionId},
                            {QStringLiteral("name"), worker},
                            {QStringLiteral("now"), now()}};
    // Clearing the worker's claim comes first as the ownership check, followed by the guarded
    // solution update, the counters, the message and the tests. Any Rollback or Fail undoes every
    // earlier step, so NotOwner leaves the claim, counters and test rows untouched.
    return writeAsOwner([&](QSqlQuery& query) {
        // Giving up the claim proves it was still ours.
        if (!exec(query,
                  QStringLiteral("update judge_workers set solution = null, last_seen = :now"
                                 " where name = :name and solution = :id"),
                  owner))
            return Step::Fail;
        if (query.numRowsAffected() != 1)
            return Step::Rollback;
        const Step written = updateJudgedSubmission(
            query, verdict.submissionId,
            QStringLiteral("result = :result, score = :score, time = :time, memory = :memory"),
            {{QStringLiteral("result"), verdict.result},
             {QStringLiteral("score"), verdict.score},
             {QStringLiteral("time"), verdict.timeMs},
             {QStringLiteral("memory"), qint64(verdict.memoryBytes)}});
        // A Rollback here means the submission had left 1 … 3, so the claim release above is
        // undone too.
        if (written != Step::Commit)
            return written;
        // coalesce lets null counters start from 0: a null submitted becomes 1 after the first
        // verdict.
        if (!exec(query,
                  QStringLiteral("update problem set submitted = coalesce(submitted, 0) + 1,"
                                 " accepted = coalesce(accepted, 0) + :accepted"
                                 " where id = :pid"),
                  {{QStringLiteral("accepted"), verdict.result == ResultCode::Accepted ? 1 : 0},
                   {QStringLiteral("pid"), verdict.problemId}}))
            return Step::Fail;
        // Old messages are deleted even when the new one is empty, so a rejudged submission never
        // keeps a stale message.
        if (!exec(query, QStringLiteral("delete from judge_messages where solution = :id"),
                  {{QStringLiteral("id"), verdict.submissionId}})
            || !writeTests(query, verdict))
            return Step::Fail;
        if (!verdict.message.isEmpty()
            && !exec(query,
                     QStringLiteral("insert into judge_messages (solution, message)"
                                    " values (:id, :message)"),
                     {{QStringLiteral("id"), verdict.submissionId},
                      {QStringLiteral("message"), verdict.message}}))
            return Step::Fail;
        return Step::Commit;
    });
}

bool JudgeStore::writeTests(QSqlQuery& query, const Verdict& verdict)
{
    // Each test's message is cut to its first 4096 UTF-16 units before insertion.
    constexpr int messageCap = 4096;
    if (!exec(query, QStringLiteral("delete from judge_test_results where solution = :id"),
              {{QStringLiteral("id"), verdict.submissionId}}))
        return false;
    for (int i = 0; i < verdict.tests.size(); ++i) {
        const TestRecord& test = verdict.tests.at(i);
        if (!exec(query,
                  QStringLiteral("insert into judge_test_results (solution, position, name,"
                                 " sample, result, time, memory, message) values (:id, :position,"
                                 " :name, :sample, :result, :time, :memory, :message)"),
                  {{QStringLiteral("id"), verdict.submissionId},
                   {QStringLiteral("position"), i},
                   {QStringLiteral("name"), test.name},
                   {QStringLiteral("sample"), test.sample ? 1 : 0},
                   {QStringLiteral("result"), test.result},
                   {QStringLiteral("time"), test.timeMs},
                   {QStringLiteral("memory"), qint64(test.memoryBytes)},
                   {QStringLiteral("message"), test.message.left(messageCap)}}))
            return false;
    }
    return true;
}

JudgeStore::Write JudgeStore::releaseClaim(qint64 submissionId, const QString& worker)
{
    // NotOwner arises only when the worker's row did not name this submission. That check runs
    // before the reset, so another worker's claim is never touched.
    return writeAsOwner([&](QSqlQuery& query) {
        if (!exec(query,
                  QStringLiteral("update judge_workers set solution = null"
                                 " where name = :name and solution = :id"),
                  {{QStringLiteral("name"), worker}, {QStringLiteral("id"), submissionId}}))
            return Step::Fail;
        if (query.numRowsAffected() != 1)
            return Step::Rollback;
        // The worker's row proved the claim; a submission no longer in
        // judging keeps its result, and the claim is still given up.
        const Step reset =
            updateJudgedSubmission(query, submissionId, QStringLiteral("result = 0"));
        return reset == Step::Fail ? Step::Fail : Step::Commit;
    });
}

// Each name's old row is deleted before the insert, so a restart reusing the names replaces
// leftover rows and drops their claims. Those submissions stay in 1 … 3 until releaseStaleClaims
// finds them unheld. m_started is set first so heartbeat can reuse it.
bool JudgeStore::registerWorkers(const QStringList& names, const QString& host, qint64 pid)
{
    m_started = now();
    return transaction([&](QSqlQuery& query) {
        for (const QString& name : names) {
            if (!exec(query, QStringLiteral("delete from judge_workers where name = :name"),
                      {{QStringLiteral("name"), name}})
                || !exec(query,
                         QStringLiteral("insert into judge_workers"
                                        " (name, host, pid, started, last_seen, solution)"
                                        " values (:name, :host, :pid, :started, :now, null)"),
                         {{QStringLiteral("name"), name},
                          {QStringLiteral("host"), host},
                          {QStringLiteral("pid"), pid},
                          {QStringLiteral("started"), m_started},
                          {QStringLiteral("now"), m_started}}))
                return Step::Fail;
        }
        return Step::Commit;
    });
}

bool JudgeStore::heartbeat(const QStringList& names, const QString& host, qint64 pid)
{
    const QString seen = now();
    return transaction([&](QSqlQuery& query) {
        for (const QString& name : names) {
            const QVariantMap row{{QStringLiteral("name"), name},
                                  {QStringLiteral("host"), host},
                                  {QStringLiteral("pid"), pid},
                                  {QStringLiteral("now"), seen}};
            if (!exec(query,
                      QStringLiteral("update judge_workers set last_seen = :now"
                                     " where name = :name and host = :host and pid = :pid"),
                      row))
                return Step::Fail;
            // Zero rows means this process's row for the name is missing, for example after
            // another judge deleted it as stale.
            if (query.numRowsAffected() == 1)
                continue;
            // Dropped as stale by another judge: back, holding nothing.
            QVariantMap added = row;
            // m_started is empty only if registerWorkers never ran on this store; then this
            // heartbeat's time becomes the start.
            added.insert(QStringLiteral("started"), m_started.isEmpty() ? seen : m_started);
            if (!exec(query,
                      QStringLiteral("insert into judge_workers"
                                     " (name, host, pid, started, last_seen, solution)"
                                     " values (:name, :host, :pid, :started, :now, null)"),
                      added))
                return Step::Fail;
        }
        return Step::Commit;
    });
}

bool JudgeStore::removeWorkers(const QString& host, qint64 pid)
{
    return transaction([&](QSqlQuery& query) {
        // Claims held by the deleted rows are not reset here; their submissions stay in 1 … 3
        // until a releaseStaleClaims sweep.
        return exec(query,
                    QStringLiteral("delete from judge_workers where host = :host and pid = :pid"),
                    {{QStringLiteral("host"), host}, {QStringLiteral("pid"), pid}})
                   ? Step::Commit
                   : Step::Fail;
    });
}

int JudgeStore::releaseStaleClaims(const QString& host, qint64 ownPid, int staleSeconds,
                                   const std::function<bool(qint64 pid)>& isAlive)
{
    // Pids are read and probed before any transaction begins. This process's own pid is excluded.
    QList<qint64> dead;
    {
        QSqlQuery query(m_database);
        if (!exec(query,
                  QStringLiteral("select distinct pid from judge_workers"
                                 " where host = :host and pid <> :pid"),
                  {{QStringLiteral("host"), host}, {QStringLiteral("pid"), ownPid}}))
            return -1;
        while (query.next()) {
            const qint64 pid = query.value(0).toLongLong();
            if (!isAlive(pid))
                dead.append(pid);
        }
    }
    // With staleSeconds 30 and the time now 12:00:40Z, rows last seen before 12:00:10Z are
    // deleted. The comparison is on text, so every last_seen must come from now().
    const QString threshold =
        QDateTime::currentDateTimeUtc().addSecs(-staleSeconds).toString(Qt::ISODateWithMs);
    int released = 0;
    const bool ok = transaction([&](QSqlQuery& query) {
        // The staleness delete covers every host, but dead pids are removed only for this host,
        // the one whose processes isAlive probed.
        if (!exec(query, QStringLiteral("delete from judge_workers where last_seen < :threshold"),
                  {{QStringLiteral("threshold"), threshold}}))
            return Step::Fail;
        for (qint64 pid : qAsConst(dead)) {
            if (!exec(query,
                      QStringLiteral("delete from judge_workers where host = :host and pid = :pid"),
                      {{QStringLiteral("host"), host}, {QStringLiteral("pid"), pid}}))
                return Step::Fail;
        }
        // Every submission in 1 … 3 that no remaining row names goes back to 0, including those
        // orphaned earlier by removeWorkers or registerWorkers. This update's row count is the
        // number released, and -1 marks failure.
        if (!exec(query,
                  QStringLiteral("update solution set result = 0 where result between 1 and 3"
                                 " and id not in (select solution from judge_workers"
                                 " where solution is not null)")))
            return Step::Fail;
        released = query.numRowsAffected();
        return Step::Commit;
    });
    return ok ? released : -1;
}
