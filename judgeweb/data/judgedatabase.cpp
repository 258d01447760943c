/*
 * Gives the process one gate to the judge's SQLite file. initialize builds a per-thread connection
 * pool and a change watcher over that file. Every query method checks that a pool exists, takes a
 * handle through acquire for its own statements only, and returns false, 0 or an empty result when
 * there is no pool or a statement fails. Match, rejudge, schema and standings statements go to
 * helpers that receive the handle's query. changeVersion joins a generation counter with the
 * watcher's version so cached results know when to recompute.
 */
#include "judgedatabase.h"

#include "connectionpool.h"
#include "databasechanges.h"
#include "judgeschema.h"
#include "matchorder.h"
#include "matchrecords.h"
#include "pagehelpers.h"
#include "passwordhash.h"
#include "rejudge.h"
#include "standingssource.h"
#include "resultcode.h"

#include <QCoreApplication>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

using Tolm_Database::ConnectionPool;
using Tolm_Database::DatabaseTarget;
using Tolm_Database::PoolTuning;
using Tolm_Database::QueryHandle;

namespace {

// The statements below write these codes as digits.
static_assert(ResultCode::Waiting == 0, "a new submission is stored with result 0");
// The standings statement below selects final results as result>=4, so the build stops if 4 is no
// longer final or 3 becomes final.
static_assert(ResultCode::isFinal(4) && !ResultCode::isFinal(3),
              "the standings select the final results as result>=4");

// A row of "select * from problem".
ProblemRecord readProblem(const QSqlQuery& query)
{
    using namespace JudgeSchema;
    // Columns are read by the JudgeSchema position constants, so the query must be "select *" on
    // problem; loadProblem and loadMatchProblems both use it.
    ProblemRecord record;
    record.id = query.value(ProblemId).toInt();
    record.title = query.value(ProblemTitle).toByteArray();
    record.desc = query.value(ProblemDesc).toByteArray();
    record.input = query.value(ProblemInput).toByteArray();
    record.output = query.value(ProblemOutput).toByteArray();
    record.sampleinput = query.value(ProblemSampleInput).toByteArray();
    record.sampleoutput = query.value(ProblemSampleOutput).toByteArray();
    record.tips = query.value(ProblemTips).toByteArray();
    record.memoryLimit = query.value(ProblemMemoryLimit).toInt();
    record.timeLimit = query.value(ProblemTimeLimit).toInt();
    record.acceptedCount = query.value(ProblemAccepted).toInt();
    record.submitCount = query.value(ProblemSubmitted).toInt();
    return record;
}

// Every sample of the problem, in order; a database from before the
// samples table (or a problem stored without its rows) shows the one
// sample of the problem row.
void readSamples(QSqlQuery& query, int number, ProblemRecord& record)
{
    // This reuses the caller's query and replaces its result, so the problem row must be read
    // before the call.
    query.prepare(QStringLiteral(
        "select input, output from problem_samples where problem=:id order by position;"));
    query.bindValue(QStringLiteral(":id"), number);
    // If the statement fails, for example because the database has no problem_samples table, the
    // list stays empty and the fallback below applies.
    if (query.exec()) {
        while (query.next())
            record.samples.append({query.value(0).toByteArray(), query.value(1).toByteArray()});
    }
    // Example: no sample rows, with sampleinput "1 2" and an empty sampleoutput, gives one sample
    // ("1 2", ""). With both fields empty there is no sample.
    if (record.samples.isEmpty()
        && !(record.sampleinput.isEmpty() && record.sampleoutput.isEmpty()))
        record.samples.append({record.sampleinput, record.sampleoutput});
}

// Flattens the rows into one list with the fields of each row side by side: two rows of three
// columns give six entries, and row r, column c sits at r*columns+c. The caller must pass the
// statement's own column count.
void appendRows(QSqlQuery& query, int columns, QList<QByteArray>& list)
{
    while (query.next()) {
        for (int i = 0; i < columns; ++i)
            list.append(query.value(i).toByteArray());
    }
}

bool insertedOneRow(QSqlQuery& query)
{
    // Only 0 affected rows counts as failure; a driver that cannot tell the count reports -1,
    // which passes.
    return query.exec() && query.numRowsAffected() != 0;
}

// The filters of the status list, shared by its count and its rows so the
// two always select the same submissions. An empty filter selects all; the
// result filter knows only "accepted". The conditions are written once and
// joined into each statement in its own spelling.
struct StatusFilter
{
    // Holds references to the caller's arguments, so it must not outlive them; each use below
    // keeps it local to one call. Only a result filter equal to the decimal text of
    // ResultCode::Accepted filters results; any other value selects every result.
    StatusFilter(const QByteArray& user, const QByteArray& problem, const QByteArray& result,
                 const StatusWindow& window)
        : user(user),
          problem(problem),
          acceptedOnly(result == QByteArray::number(ResultCode::Accepted)),
          window(window)
    {
    }

    // The conditions in force, on columns of table solution named with the
    // given prefix ("" or "s.").
    QStringList conditions(const QString& prefix) const
    {
        QStringList list;
        // Example: user "ann", no problem, accepted only, no window and prefix "s." give
        // "s.uid=:uid" and "s.result=" followed by the accepted code.
        if (!user.isEmpty())
            list << prefix + QStringLiteral("uid=:uid");
        if (!problem.isEmpty())
            list << prefix + QStringLiteral("pid=:pid");
        if (acceptedOnly)
            list << prefix + QStringLiteral("result=%1").arg(ResultCode::Accepted);
        // An active window adds its problem list and time bounds to the other filters.
        if (window.active)
            list << windowConditions(prefix);
        return list;
    }

    // Binds every name whether or not the statement uses them.
    void bind(QSqlQuery& query) const
    {
        query.bindValue(QStringLiteral(":uid"), textFromBytes(user));
        // A problem filter that is not a number binds 0.
        query.bindValue(QStringLiteral(":pid"), problem.toInt());
        query.bindValue(QStringLiteral(":from"), window.from);
        query.bindValue(QStringLiteral(":before"), window.before);
    }

    QStringList windowConditions(const QString& prefix) const
    {
        QStringList numbers;
        // The ids are integers, so they are written as digits into the statement instead of being
        // bound.
        for (const int id : window.problems)
            numbers << QString::number(id);
        QStringList list{prefix
                         + QStringLiteral("pid in (%1)").arg(numbers.join(QLatin1Char(',')))};
        // An empty bound leaves that side open. submitime is compared as text, with from inclusive
        // and before exclusive.
        if (!window.from.isEmpty())
            list << prefix + QStringLiteral("submitime>=:from");
        if (!window.before.isEmpty())
            list << prefix + QStringLiteral("submitime<:before");
        return list;
    }

    // References to the caller's values; see the constructor.
    const QByteArray& user;
    const QByteArray& problem;
    const bool acceptedOnly;
    const StatusWindow& window;
};

// The process-wide instance. As a static object it outlives the application object, which is why
// releaseInstancePool exists.
JudgeDatabase processDatabase;

} // namespace

// Every caller of instance() shares this one pool and watcher.
JudgeDatabase& JudgeDatabase::instance()
{
    return processDatabase;
}

// Only stores the idle interval; nothing connects until initialize.
JudgeDatabase::JudgeDatabase(int idleCloseMs)
    : m_idleCloseMs(idleCloseMs)
{
}

// The unique_ptr members close the pool and the watcher. For the process-wide instance they are
// already empty by then.
JudgeDatabase::~JudgeDatabase() = default;

// Qt's connection registry and the SQLite driver are gone by the time
// static objects are destroyed, so the process-wide pool is released while
// the application object is still being torn down.
void JudgeDatabase::releaseInstancePool()
{
    // After this m_pool is null, so any later call gets the no-pool answer instead of touching a
    // removed driver.
    instance().m_pool.reset();
    instance().m_changes.reset();
}

bool JudgeDatabase::initialize(const QString& databaseFile, const DatabaseOptions& options)
{
    // Remembered before the reset so that the post routine is registered only on the first call.
    const bool firstPool = !m_pool;
    // The old pool's connections are closed before the new pool opens its first one.
    m_pool.reset(); // a second call replaces the pool rather than leaking it
    m_options = options;
    DatabaseTarget target(QStringLiteral("QSQLITE"), QStringLiteral("orvak_sqlite"), databaseFile);
    // Every handler thread has a connection of its own, so what one keeps
    // is multiplied by the number of threads: a small page cache, and no
    // mapping of the file, which would count the same pages once per thread.
    target.setupStatements =
        QStringList{QStringLiteral("pragma cache_size=-%1").arg(options.connectionCacheKiB),
                    QStringLiteral("pragma mmap_size=%1").arg(options.connectionMapBytes)};
    PoolTuning tuning;
    tuning.idleCloseMs = m_idleCloseMs;
    // Per-thread connections are set explicitly here, whatever the automatic choice would have
    // been.
    tuning.connectionMode = PoolTuning::perThreadMode;
    tuning.spacingMs = options.acquisitionSpacingMs;
    m_pool = std::make_unique<ConnectionPool>(target, tuning);
    // The watcher opens its own read-only connection to the same file. Each initialize also adds
    // 2^40 to the generation, so the new watcher, counting from 1 again, still gives larger
    // numbers than the old one did, as long as the old count stayed below 2^40.
    m_changes = std::make_unique<DatabaseChanges>(databaseFile);
    // Versions of the new file start over: keep them apart from the old ones.
    m_generation += quint64(1) << 40;
    // Only the process-wide instance registers, only once, and only when an application object
    // exists to run post routines.
    if (firstPool && this == &instance() && QCoreApplication::instance())
        qAddPostRoutine(&JudgeDatabase::releaseInstancePool);
    // m_pool was just set, so every call that returns says true.
    return m_pool != nullptr;
}

// Every statement reads its rows once, front to back: forward only, the
// driver keeps one row at a time instead of caching every row it passed.
QueryHandle JudgeDatabase::acquire()
{
    // Requires a pool: every caller checks m_pool first. The handle is given the connection's
    // lock, which ConnectNode::query takes once more for it.
    QueryHandle handle = m_pool->query();
    // Set before any prepare or exec on this query, as forward-only mode requires.
    handle.query().setForwardOnly(true);
    return handle;
}

quint64 JudgeDatabase::changeVersion()
{
    // 0 before initialize. After it, a number that grows whenever the watcher sees a change or the
    // file is replaced.
    return m_changes ? m_generation + m_changes->version() : 0;
}

void JudgeDatabase::setClock(const tarnvik::Clock& clock)
{
    m_clock = clock;
}

bool JudgeDatabase::registerUser(const QByteArray& user, const QByteArray& password,
                                 const QString& address)
{
    // Returns false with no pool, with no hash, or when the insert fails or adds no row.
    if (!m_pool)
        return false;
    // Hashed before a connection is taken: the hash takes a while.
    const QByteArray stored = PasswordHash::hash(password);
    if (stored.isEmpty()) {
        qWarning("Registration of \"%s\": no password hash could be made",
                 textFromBytes(user).toUtf8().constData());
        return false;
    }
    QueryHandle handle = acquire();
    QSqlQuery& query = handle.query();
    query.prepare(QStringLiteral(
        "INSERT INTO users (user, pass, ip, stamp) VALUES (:user, :pass, :ip, :stamp)"));
    query.bindValue(QStringLiteral(":user"), textFromBytes(user));
    // The hash is stored as text, converted from Latin-1 byte for byte.
    query.bindValue(QStringLiteral(":pass"), QString::fromLatin1(stored));
    query.bindValue(QStringLiteral(":ip"), address);
    query.bindValue(QStringLiteral(":stamp"), JudgeSchema::freshAccountStamp());
    return insertedOneRow(query);
}

bool JudgeDatabase::loadUserNames(QStringList* names)
{
    // Cleared first, so a failed read leaves an empty list.
    names->clear();
    if (!m_pool)
        return false;
    QueryHandle handle = acquire();
    QSqlQuery& query = handle.query();
    if (!query.exec(QStringLiteral("select user from users;")))
        return false;
    while (query.next())
        names->append(query.value(0).toString());
    return true;
}

bool JudgeDatabase::checkLogin(const QByteArray& user, const QByteArray& password)
{
    // Disabled and unknown accounts both count as not accepted here.
    return checkAccountLogin(user, password).outcome == Login::Accepted;
}

JudgeDatabase::Login JudgeDatabase::checkAccountLogin(const QByteArray& user,
                                                      const QByteArray& password)
{
    // The default Login is what every failure returns: no pool, no such user, a failed read or a
    // wrong password.
    Login login;
    if (!m_pool)
        return login;
    QByteArray stored;
    bool disabled = false;
    {
        QueryHandle handle = acquire();
        QSqlQuery& query = handle.query();
        query.prepare(
            QStringLiteral("select pass, disabled, stamp from users where user=:user limit 1;"));
        query.bindValue(QStringLiteral(":user"), textFromBytes(user));
        // An unknown user gives the same answer as a wrong password.
        if (!query.exec() || !query.next())
            return login;
        stored = query.value(0).toByteArray();
        disabled = query.value(1).toInt() != 0;
        login.stamp = query.value(2).toLongLong();
    }
    // The password is checked first: a disabled account says so only to
    // whoever knows its password.
    const PasswordHash::Check check = PasswordHash::verify(password, stored);
    if (check == PasswordHash::Check::Mismatch)
        return login;
    if (disabled) {
        login.outcome = Login::Disabled;
        return login;
    }
    // The upgrade only happens after the account is accepted; if it fails, the login still
    // succeeds with the old form kept.
    if (check == PasswordHash::Check::MatchNeedsUpgrade)
        upgradePassword(user, password, stored);
    login.outcome = Login::Accepted;
    return login;
}

JudgeDatabase::AccountState JudgeDatabase::accountState(const QByteArray& user)
{
    AccountState state;
    if (!m_pool)
        return state;
    QueryHandle handle = acquire();
    QSqlQuery& query = handle.query();
    query.prepare(QStringLiteral("select disabled, stamp from users where user=:user limit 1;"));
    query.bindValue(QStringLiteral(":user"), textFromBytes(user));
    // A failed read leaves known false. A read with no row gives known true and exists false, so
    // callers can tell "no such user" from "could not check".
    if (!query.exec())
        return state;
    state.known = true;
    if (query.next()) {
        state.exists = true;
        state.disabled = query.value(0).toInt() != 0;
        state.stamp = query.value(1).toLongLong();
    }
    return state;
}

// An account from before salted hashes holds the MD5 digest of its
// password; the right password replaces it with the new form. Only while
// the row still holds that digest: a password changed meanwhile stays.
void JudgeDatabase::upgradePassword(const QByteArray& user, const QByteArray& password,
                                    const QByteArray& oldForm)
{
    const QByteArray stored = PasswordHash::hash(password);
    if (stored.isEmpty())
        return;
    QueryHandle handle = acquire();
    QSqlQuery& query = handle.query();
    // The pass=:old condition makes the update a no-op when the row changed since it was read.
    query.prepare(QStringLiteral("update users set pass=:new where user=:user and pass=:old;"));
    query.bindValue(QStringLiteral(":new"), QString::fromLatin1(stored));
    query.bindValue(QStringLiteral(":user"), textFromBytes(user));
    query.bindValue(QStringLiteral(":old"), QString::fromLatin1(oldForm));
    // Zero updated rows is not logged; only a failed statement is.
    if (!query.exec())
        qWarning("The password of \"%s\" keeps its old form: %s",
                 textFromBytes(user).toUtf8().constData(),
                 query.lastError().text().toUtf8().constData());
}

bool JudgeDatabase::problemExists(int number)
{
    if (!m_pool)
        return false;
    QueryHandle handle = acquire();
    QSqlQuery& query = handle.query();
    query.prepare(QStringLiteral("select count(*) from problem where id=:id;"));
    query.bindValue(QStringLiteral(":id"), number);
    // count(*) always yields one row, so a missing problem gives 0 and false.
    return query.exec() && query.next() && query.value(0).toInt() != 0;
}

bool JudgeDatabase::loadProblem(int number, ProblemRecord& record)
{
    if (!m_pool)
        return false;
    QueryHandle handle = acquire();
    QSqlQuery& query = handle.query();
    query.prepare(QStringLiteral("select * from problem where id=:id;"));
    query.bindValue(QStringLiteral(":id"), number);
    if (!query.exec() || !query.next())
        return false;
    record = readProblem(query);
    // The record must already hold the row's sample fields, since readSamples replaces the query's
    // result and may fall back to them.
    readSamples(query, number, record);
    // readProblem built a fresh record, so a problem without a PDF keeps an empty digest.
    query.prepare(QStringLiteral("select digest from problem_pdfs where problem=:id;"));
    query.bindValue(QStringLiteral(":id"), number);
    if (query.exec() && query.next())
        record.pdfDigest = query.value(0).toByteArray();
    return true;
}

bool JudgeDatabase::loadProblemPdf(int number, QByteArray* content)
{
    if (!m_pool)
        return false;
    QueryHandle handle = acquire();
    QSqlQuery& query = handle.query();
    query.prepare(QStringLiteral("select content from problem_pdfs where problem=:id;"));
    query.bindValue(QStringLiteral(":id"), number);
    // false for a problem without a PDF as well as for a failed read.
    if (!query.exec() || !query.next())
        return false;
    *content = query.value(0).toByteArray();
    return true;
}

bool JudgeDatabase::latestProblemChange(qint64* number)
{
    if (!m_pool)
        return false;
    QueryHandle handle = acquire();
    QSqlQuery& query = handle.query();
    // The largest key of the table: one step down its index.
    if (!query.exec(QStringLiteral("select coalesce(max(id), 0) from problem_changes;"))
        || !query.next())
        return false;
    *number = query.value(0).toLongLong();
    // coalesce turns the empty table's null into 0.
    return true;
}

bool JudgeDatabase::hasSubmissionSince(const QByteArray& user, int offsetSeconds)
{
    if (!m_pool)
        return false;
    // The offset is written as digits into SQLite's datetime modifier. Example: -30 gives "-30
    // seconds", so the query finds submissions from the last 30 seconds of local time, compared as
    // text with submitime.
    const QString sql = QStringLiteral("select count(*) from solution where uid=:name and "
                                       "submitime>=datetime('now','%1 seconds','localtime');")
                            .arg(offsetSeconds);
    QueryHandle handle = acquire();
    QSqlQuery& query = handle.query();
    query.prepare(sql);
    query.bindValue(QStringLiteral(":name"), textFromBytes(user));
    return query.exec() && query.next() && query.value(0).toInt() != 0;
}

int JudgeDatabase::countSubmissions(const QByteArray& userFilter, const QByteArray& problemFilter,
                                    const QByteArray& resultFilter, const StatusWindow& window)
{
    if (!m_pool)
        return 0;
    const StatusFilter filter(userFilter, problemFilter, resultFilter, window);
    // "where 1" lets every condition be appended with " and ". With no filter the statement is
    // "select count(*) from solution where 1;".
    QString sql = QStringLiteral("select count(*) from solution where 1");
    for (const QString& condition : filter.conditions(QString()))
        sql += QStringLiteral(" and ") + condition;
    sql += QLatin1Char(';');

    QueryHandle handle = acquire();
    QSqlQuery& query = handle.query();
    query.prepare(sql);
    filter.bind(query);
    // A failed statement also returns 0, the same as no matches.
    if (query.exec() && query.next())
        return query.value(0).toInt();
    return 0;
}

bool JudgeDatabase::insertSubmission(const QByteArray& code, const QByteArray& user, int problem,
                                     int language, const QString& address)
{
    // The same insert with the new id discarded.
    return insertSubmission(code, user, problem, language, address, nullptr);
}

bool JudgeDatabase::insertSubmission(const QByteArray& code, const QByteArray& user, int problem,
                                     int language, const QString& address, int* newId)
{
    // Zeroed first, so any failure leaves 0.
    if (newId)
        *newId = 0;
    if (!m_pool)
        return false;
    QueryHandle handle = acquire();
    QSqlQuery& query = handle.query();
    // Stored with result 0, waiting, as the static_assert above checks.
    query.prepare(QStringLiteral("insert into solution (code,uid,pid,lang,result,ip) "
                                 "values(:code,:uid,:pid,:lang,0,:ip);"));
    query.bindValue(QStringLiteral(":code"), textFromBytes(code));
    query.bindValue(QStringLiteral(":uid"), textFromBytes(user));
    query.bindValue(QStringLiteral(":pid"), problem);
    query.bindValue(QStringLiteral(":lang"), language);
    query.bindValue(QStringLiteral(":ip"), address);
    if (!insertedOneRow(query))
        return false;
    // Read while this handle still holds the connection.
    if (newId)
        *newId = query.lastInsertId().toInt();
    return true;
}

// Returns Failed when there is no pool or the statement fails. Returns AccountEnded when no row
// was written because the account is gone, disabled or has a different stamp from the session's.
// Otherwise returns Stored.
JudgeDatabase::SessionSubmission
JudgeDatabase::insertSessionSubmission(const QByteArray& code, const QByteArray& user,
                                       qint64 sessionStamp, int problem, int language,
                                       const QString& address, int* newId)
{
    if (newId)
        *newId = 0;
    if (!m_pool)
        return SessionSubmission::Failed;
    QueryHandle handle = acquire();
    QSqlQuery& query = handle.query();
    // One statement: the account is read and the row written under the
    // same write lock, so judgectl's change lands either before (nothing
    // stored) or after (the submission was made while the session held).
    query.prepare(
        QStringLiteral("insert into solution (code,uid,pid,lang,result,ip) "
                       "select :code,:uid,:pid,:lang,0,:ip where exists (select 1 from users"
                       " where user=:owner and disabled=0 and stamp=:stamp);"));
    query.bindValue(QStringLiteral(":code"), textFromBytes(code));
    query.bindValue(QStringLiteral(":uid"), textFromBytes(user));
    query.bindValue(QStringLiteral(":pid"), problem);
    query.bindValue(QStringLiteral(":lang"), language);
    query.bindValue(QStringLiteral(":ip"), address);
    // The same user, bound again under the name the subquery uses.
    query.bindValue(QStringLiteral(":owner"), textFromBytes(user));
    query.bindValue(QStringLiteral(":stamp"), sessionStamp);
    if (!query.exec())
        return SessionSubmission::Failed;
    // The statement ran but the exists clause was false, so the account no longer matches the
    // session.
    if (query.numRowsAffected() == 0)
        return SessionSubmission::AccountEnded;
    if (newId)
        *newId = query.lastInsertId().toInt();
    return SessionSubmission::Stored;
}

// Reports its outcome as text: empty with no pool, "No order." without an order, the driver's
// error, or "success.". In the first three cases the list is left as it was.
QString JudgeDatabase::loadMatchProblems(QList<ProblemRecord>& list)
{
    if (!m_pool)
        return QString();
    QueryHandle handle = acquire();
    QSqlQuery& query = handle.query();
    QString orderText;
    // Only the first row of the match table is read.
    if (query.exec(QStringLiteral("select orderid from match limit 0,1;")) && query.next())
        orderText = query.value(0).toString();
    if (orderText.isEmpty())
        return QStringLiteral("No order.");

    // One row per slot, in order; a slot that names no problem (or one that
    // does not exist) stays a default record.
    const MatchOrder order(orderText);
    QStringList numbers;
    // The ids of the order are integers, written as digits into the in-list.
    for (const int problem : order.problems())
        numbers << QString::number(problem);
    const QString sql = QStringLiteral("select * from problem where id in(")
                        + numbers.join(QLatin1Char(',')) + QStringLiteral(");");
    if (!query.exec(sql))
        return query.lastError().text();

    // Cleared only after the statement succeeded, so a failure keeps the caller's list.
    list.clear();
    list.reserve(order.slotCount());
    // Exactly slotCount default records, so a slot index from slotOf in 0..slotCount-1 is always
    // in range.
    for (int i = 0; i < order.slotCount(); ++i)
        list.append(ProblemRecord());
    while (query.next()) {
        // A negative slot means a row the order does not place; that row is skipped.
        const int slot = order.slotOf(query.value(JudgeSchema::ProblemId).toInt());
        if (slot >= 0)
            list[slot] = readProblem(query);
    }
    return QStringLiteral("success.");
}

void JudgeDatabase::loadStatusRows(int pageSize, int pageNumber, QList<QByteArray>& list,
                                   const QByteArray& userFilter, const QByteArray& problemFilter,
                                   const QByteArray& resultFilter, const StatusWindow& window)
{
    if (!m_pool)
        return;
    const StatusFilter filter(userFilter, problemFilter, resultFilter, window);
    // Rows are appended in this column order, StatusRow::ColumnCount fields each.
    QString sql = QStringLiteral(
        "select s.id,p.title,s.lang,s.uid,s.result,s.submitime,s.pid,s.score,s.time,s.memory "
        "from solution as s inner join problem as p where s.pid=p.id ");
    for (const QString& condition : filter.conditions(QStringLiteral("s.")))
        sql += QStringLiteral("and ") + condition + QLatin1Char(' ');
    // Newest first; the limit and offset are bound below.
    sql += QStringLiteral("order by s.id desc limit :limit offset :page;");

    QueryHandle handle = acquire();
    QSqlQuery& query = handle.query();
    // Example: pageSize 20 and page 3 bind limit 20 and offset 40, which gives rows 41 to 60 of
    // the newest-first list.
    query.prepare(sql);
    // The page number comes from the request; 64 bits keep a huge one from
    // wrapping around to an offset that lands on an early page.
    query.bindValue(QStringLiteral(":page"), qint64(pageSize) * (qint64(pageNumber) - 1));
    query.bindValue(QStringLiteral(":limit"), pageSize);
    filter.bind(query);
    // The list is appended to, not cleared; a failed statement adds nothing.
    if (query.exec())
        appendRows(query, StatusRow::ColumnCount, list);
}

void JudgeDatabase::loadStandingRows(QList<QByteArray>& list)
{
    if (!m_pool)
        return;
    QueryHandle handle = acquire();
    QSqlQuery& query = handle.query();
    // One row per user and problem among final results, with count(id) counting only those. With a
    // single max() SQLite takes the bare columns submitime and result from a row holding the
    // highest score.
    if (query.exec(QStringLiteral("select submitime,result,max(score),uid,pid,count(id) from "
                                  "solution where result>=4 group by uid,pid;")))
        appendRows(query, StandingRow::ColumnCount, list);
}

QList<int> JudgeDatabase::loadMatchOrder()
{
    QList<int> numbers;
    if (!m_pool)
        return numbers;
    QueryHandle handle = acquire();
    QSqlQuery& query = handle.query();
    if (!query.exec(QStringLiteral("select orderid from match limit 0,1;")) || !query.next())
        return numbers;
    // An empty list when there is no match row or the read fails.
    return MatchOrder(query.value(0).toString()).problems();
}

void JudgeDatabase::loadSubmission(int number, QList<QByteArray>& list)
{
    if (!m_pool)
        return;
    QueryHandle handle = acquire();
    QSqlQuery& query = handle.query();
    // At most one row, ProgramRow::ColumnCount fields long; nothing is added when the submission
    // or its problem row is missing.
    query.prepare(QStringLiteral("select s.code,s.result,s.score,s.lang,s.uid,p.title from "
                                 "solution as s inner join problem as p where s.pid=p.id and "
                                 "s.id=:id;"));
    query.bindValue(QStringLiteral(":id"), number);
    if (query.exec())
        appendRows(query, ProgramRow::ColumnCount, list);
}

bool JudgeDatabase::loadSubmissionDetail(int number, SubmissionDetail& detail)
{
    if (!m_pool)
        return false;
    QueryHandle handle = acquire();
    QSqlQuery& query = handle.query();
    query.prepare(QStringLiteral("select s.id,s.code,s.uid,s.pid,p.title,s.lang,s.result,s.score,"
                                 "s.submitime from solution as s inner join problem as p "
                                 "on s.pid=p.id where s.id=:id;"));
    query.bindValue(QStringLiteral(":id"), number);
    // false when there is no such submission or its problem row is missing, since the join needs
    // both.
    if (!query.exec() || !query.next())
        return false;
    detail.id = query.value(0).toInt();
    detail.code = query.value(1).toByteArray();
    detail.user = query.value(2).toByteArray();
    detail.problem = query.value(3).toInt();
    detail.problemTitle = query.value(4).toByteArray();
    detail.language = query.value(5).toInt();
    detail.result = query.value(6).toInt();
    detail.score = query.value(7).toByteArray();
    detail.submitTime = query.value(8).toByteArray();
    // The judge's own table exists only once a judge has run.
    query.finish();
    query.prepare(QStringLiteral("select message from judge_messages where solution=:id;"));
    query.bindValue(QStringLiteral(":id"), number);
    // When the table is absent or holds no row, the message is empty and the submission still
    // counts as loaded.
    detail.message = query.exec() && query.next() ? query.value(0).toByteArray() : QByteArray();
    return true;
}

QList<TestResultRow> JudgeDatabase::loadTestResults(int number)
{
    QList<TestResultRow> rows;
    if (!m_pool)
        return rows;
    QueryHandle handle = acquire();
    QSqlQuery& query = handle.query();
    query.prepare(QStringLiteral("select name,sample,result,time,memory,message from"
                                 " judge_test_results where solution=:id order by position;"));
    query.bindValue(QStringLiteral(":id"), number);
    if (!query.exec())
        return rows;
    while (query.next()) {
        // A nonzero sample column counts as a sample test; memory is read as 64 bits.
        rows.append(TestResultRow{query.value(0).toByteArray(), query.value(1).toInt() != 0,
                                  query.value(2).toInt(), query.value(3).toInt(),
                                  query.value(4).toLongLong(), query.value(5).toByteArray()});
    }
    return rows;
}

QList<SubmissionState> JudgeDatabase::loadSubmissionStates(const QList<int>& numbers)
{
    QList<SubmissionState> states;
    // An empty list returns at once without taking a connection.
    if (!m_pool || numbers.isEmpty())
        return states;
    QStringList ids;
    // Only the first 100 ids are asked for; the rest get no state.
    for (int i = 0; i < numbers.size() && i < 100; ++i)
        ids << QString::number(numbers.at(i));
    QueryHandle handle = acquire();
    QSqlQuery& query = handle.query();
    // The queue position counts the waiting submissions judged before this
    // one: the judge takes the fresh ones in id order, then those sent back
    // to be judged again, in id order.
    const QString sql =
        QStringLiteral("select s.id,s.uid,s.result,s.score,s.time,s.memory,s.submitime,"
                       " case when s.result<>0 then 0"
                       " when s.id in (select solution from rejudges) then"
                       " (select count(*) from solution as w where w.result=0"
                       " and w.id not in (select solution from rejudges))"
                       " + (select count(*) from solution as w where w.result=0 and w.id<=s.id"
                       " and w.id in (select solution from rejudges))"
                       " else (select count(*) from solution as w where w.result=0 and w.id<=s.id"
                       " and w.id not in (select solution from rejudges)) end"
                       " from solution as s where s.id in (%1) order by s.id desc;")
            .arg(ids.join(QLatin1Char(',')));
    // Example: fresh waiting ids 5 and 7, with 3 waiting again. Submission 7 is at position 2
    // (fresh ids up to 7), and 3 is at position 3 (both fresh ones plus the rejudged ones up to
    // 3). A judged submission is at 0.
    if (!query.exec(sql))
        return states;
    while (query.next()) {
        SubmissionState state;
        state.id = query.value(0).toInt();
        state.user = query.value(1).toByteArray();
        state.result = query.value(2).toInt();
        state.score = query.value(3).toByteArray();
        state.time = query.value(4).toByteArray();
        state.memory = query.value(5).toByteArray();
        state.submitTime = query.value(6).toByteArray();
        // 0 for every submission that is no longer waiting.
        state.queuePosition = query.value(7).toInt();
        states.append(state);
    }
    return states;
}

QString JudgeDatabase::judgeLastSeen()
{
    if (!m_pool)
        return QString();
    QueryHandle handle = acquire();
    QSqlQuery& query = handle.query();
    // max() gives null for an empty table, which comes back as an empty string.
    if (query.exec(QStringLiteral("select max(last_seen) from judge_workers;")) && query.next())
        return query.value(0).toString();
    return QString();
}

int JudgeDatabase::waitingCount()
{
    if (!m_pool)
        return 0;
    QueryHandle handle = acquire();
    QSqlQuery& query = handle.query();
    // count(*) always yields a row, so 0 here means no waiting submission or a failed statement.
    if (query.exec(QStringLiteral("select count(*) from solution where result=0;")) && query.next())
        return query.value(0).toInt();
    return 0;
}

QList<Announcement> JudgeDatabase::loadAnnouncements(int limit)
{
    QList<Announcement> list;
    if (!m_pool)
        return list;
    QueryHandle handle = acquire();
    QSqlQuery& query = handle.query();
    query.prepare(QStringLiteral(
        "select id,posted,message from announcements order by id desc limit :limit;"));
    // Bound as given; in SQLite a negative limit means no limit.
    query.bindValue(QStringLiteral(":limit"), limit);
    if (!query.exec())
        return list;
    while (query.next())
        list.append({query.value(0).toInt(), query.value(1).toString(), query.value(2).toString()});
    return list;
}

bool JudgeDatabase::insertAnnouncement(const QString& message, const QString& postedUtc)
{
    if (!m_pool)
        return false;
    QueryHandle handle = acquire();
    QSqlQuery& query = handle.query();
    query.prepare(
        QStringLiteral("insert into announcements (posted, message) values (:posted, :message);"));
    // The posting time is stored as the caller's text, unchanged.
    query.bindValue(QStringLiteral(":posted"), postedUtc);
    query.bindValue(QStringLiteral(":message"), message);
    return insertedOneRow(query);
}

bool JudgeDatabase::ensureWebTables()
{
    if (!m_pool)
        return false;
    QueryHandle handle = acquire();
    QString error;
    // The helper fills error only on failure, and it is logged here.
    if (JudgeSchema::ensureWebTables(handle.query(), &error))
        return true;
    qWarning("JudgeDatabase: cannot add the missing tables: %s", qPrintable(error));
    return false;
}

bool JudgeDatabase::rejudge(int number)
{
    if (!m_pool)
        return false;
    QueryHandle handle = acquire();
    Rejudge::Selection selection;
    selection.submissions = {number};
    Rejudge::Outcome outcome;
    QString error;
    if (!Rejudge::run(handle.query(), selection, &outcome, &error)) {
        qWarning("JudgeDatabase: submission %d is not sent back: %s", number, qPrintable(error));
        return false;
    }
    // true only when exactly one submission was sent back, not merely when the run succeeded.
    return outcome.sent == 1;
}

namespace {

// The match statements log what the database said and report only whether
// they worked: the pages keep what they knew.
bool logged(bool ok, const char* what, const QString& error)
{
    // The helper's error is logged with the caller's description; the flag passes through
    // unchanged.
    if (!ok)
        qWarning("JudgeDatabase: %s: %s", what, qPrintable(error));
    return ok;
}

} // namespace

bool JudgeDatabase::loadLatestMatch(MatchRecord* record)
{
    if (!m_pool)
        return false;
    QueryHandle handle = acquire();
    QString error;
    // Returns the helper's own result, logging its error on failure.
    return logged(MatchRecords::latest(handle.query(), record, &error), "cannot read the match",
                  error);
}

bool JudgeDatabase::loadMatch(qint64 id, MatchRecord* record)
{
    if (!m_pool)
        return false;
    QueryHandle handle = acquire();
    QString error;
    return logged(MatchRecords::load(handle.query(), id, record, &error), "cannot read a match",
                  error);
}

QList<MatchRecord> JudgeDatabase::loadMatches()
{
    QList<MatchRecord> records;
    if (!m_pool)
        return records;
    QueryHandle handle = acquire();
    QString error;
    // On failure the list comes back as the helper left it.
    logged(MatchRecords::list(handle.query(), &records, &error), "cannot list the matches", error);
    return records;
}

bool JudgeDatabase::startMatch(MatchRecord* record, qint64 nowMs)
{
    if (!m_pool)
        return false;
    QueryHandle handle = acquire();
    QString error;
    return logged(MatchRecords::start(handle.query(), record, nowMs, &error),
                  "cannot start the match", error);
}

bool JudgeDatabase::endMatch(qint64 id, qint64 nowMs)
{
    if (!m_pool)
        return false;
    QueryHandle handle = acquire();
    QString error;
    return logged(MatchRecords::end(handle.query(), id, nowMs, &error), "cannot end the match",
                  error);
}

bool JudgeDatabase::liftMatchFreeze(qint64 id)
{
    if (!m_pool)
        return false;
    QueryHandle handle = acquire();
    QString error;
    return logged(MatchRecords::liftFreeze(handle.query(), id, &error), "cannot lift the freeze",
                  error);
}

bool JudgeDatabase::insertMatch(MatchRecord* record)
{
    if (!m_pool)
        return false;
    QueryHandle handle = acquire();
    QString error;
    return logged(MatchRecords::insert(handle.query(), record, &error), "cannot store a match",
                  error);
}

bool JudgeDatabase::loadStandingsSubmissions(const Standings::Rules& rules,
                                             QVector<Standings::Submission>* rows)
{
    if (!m_pool)
        return false;
    QueryHandle handle = acquire();
    QString error;
    // rules are handed to the helper as given; rows receive whatever the helper reads.
    return logged(StandingsSource::load(handle.query(), rules, rows, &error),
                  "cannot read the submissions of the standings", error);
}

QHash<int, QByteArray> JudgeDatabase::loadProblemTitles(const QList<int>& ids)
{
    QHash<int, QByteArray> titles;
    if (!m_pool || ids.isEmpty())
        return titles;
    QStringList numbers;
    for (const int id : ids)
        numbers << QString::number(id);
    QueryHandle handle = acquire();
    QSqlQuery& query = handle.query();
    // Ids without a problem row are simply absent from the map.
    if (!query.exec(QStringLiteral("select id, title from problem where id in (%1);")
                        .arg(numbers.join(QLatin1Char(',')))))
        return titles;
    while (query.next())
        titles.insert(query.value(0).toInt(), query.value(1).toByteArray());
    return titles;
}
