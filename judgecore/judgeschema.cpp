#include "judgeschema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QRandomGenerator>
#include <QVariant>

#include <functional>

namespace {

bool runAll(QSqlDatabase& database, const QStringList& statements, QString* error)
{
    QSqlQuery query(database);
    for (const QString& statement : statements) {
        if (!query.exec(statement)) {
            if (error)
                *error = query.lastError().text();
            return false;
        }
    }
    return true;
}

// The columns of "users" that came after its first four, as they are added
// to an older database.
const char* const accountColumns[][2] = {
    {"disabled", "integer not null default 0"},
    {"stamp", "integer not null default 0"},
};

} // namespace

bool JudgeSchema::addAccountColumns(QSqlQuery& query, QString* error)
{
    QStringList present;
    if (!query.exec(QStringLiteral("pragma table_info(users)"))) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    while (query.next())
        present << query.value(1).toString();
    // No table "users" at all: not a judge database, nothing to add to.
    if (present.isEmpty())
        return true;
    QStringList statements;
    for (const auto& column : accountColumns) {
        if (!present.contains(QLatin1String(column[0])))
            statements << QStringLiteral("alter table users add column %1 %2")
                              .arg(QLatin1String(column[0]), QLatin1String(column[1]));
    }
    for (const QString& statement : qAsConst(statements)) {
        if (!query.exec(statement)) {
            if (error)
                *error = query.lastError().text();
            return false;
        }
    }
    return true;
}

namespace {

bool runAll(QSqlQuery& query, const QStringList& statements, QString* error)
{
    for (const QString& statement : statements) {
        if (!query.exec(statement)) {
            if (error)
                *error = query.lastError().text();
            return false;
        }
    }
    return true;
}

// Runs the body in one write transaction on the query's connection: all
// of it or nothing.
bool runInTransaction(QSqlQuery& query, const std::function<bool(QSqlQuery&)>& body, QString* error)
{
    if (!query.exec(QStringLiteral("begin immediate"))) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    if (!body(query)) {
        query.exec(QStringLiteral("rollback"));
        return false;
    }
    if (!query.exec(QStringLiteral("commit"))) {
        if (error)
            *error = query.lastError().text();
        query.exec(QStringLiteral("rollback"));
        return false;
    }
    return true;
}

bool runInTransaction(QSqlDatabase& database, const QStringList& statements, QString* error)
{
    QSqlQuery query(database);
    return runInTransaction(
        query, [&](QSqlQuery& q) { return runAll(q, statements, error); }, error);
}

} // namespace

QStringList JudgeSchema::tableStatements()
{
    return {
        QStringLiteral("create table users (id integer primary key autoincrement,"
                       " user text unique, pass text, ip text)"),
        QStringLiteral("create table problem (id integer primary key, title text,"
                       " \"desc\" text, input text, output text, sampleinput text,"
                       " sampleoutput text, tips text, memorylimit integer,"
                       " timelimit integer, accepted integer default 0,"
                       " submitted integer default 0, data blob)"),
        QStringLiteral("create table solution (id integer primary key autoincrement,"
                       " code text, uid text, pid integer, lang integer,"
                       " result integer default 0, ip text,"
                       " submitime text default (datetime('now','localtime')),"
                       " score integer default 0, time integer default 0,"
                       " memory integer default 0)"),
        QStringLiteral("create table match (orderid text)"),
    };
}

QStringList JudgeSchema::judgeTableStatements()
{
    return QStringList{
               // The compiler's output for a submission, capped by the judge.
               QStringLiteral("create table if not exists judge_messages ("
                              "solution integer primary key, message text not null)"),
               // One row per running judge worker, refreshed while it lives.
               QStringLiteral("create table if not exists judge_workers ("
                              "name text primary key, host text not null, pid integer not null,"
                              " started text not null, last_seen text not null, solution integer)"),
           }
           + webTableStatements();
}

QStringList JudgeSchema::webTableStatements()
{
    return {
        // The organiser's notices to every contestant; posted is UTC, ISO 8601.
        QStringLiteral("create table if not exists announcements ("
                       "id integer primary key autoincrement, posted text not null,"
                       " message text not null)"),
        // One row per start of a match, never removed: times in ms since the
        // epoch (0: none); ended is set when it was ended by hand (or by a
        // new start); problems is the match list at the start; the scoring
        // rules in force at the start come along, so results computed later
        // by any program are the page's.
        QStringLiteral("create table if not exists match_records ("
                       "id integer primary key autoincrement, started integer not null,"
                       " planned_end integer not null default 0, ended integer,"
                       " freeze integer not null default 0,"
                       " freeze_lifted integer not null default 0,"
                       " problems text not null default '', mode integer not null,"
                       " penalty_minutes integer not null default 20,"
                       " compile_error_penalty integer not null default 0)"),
        // Submissions sent back to the judge (requested: UTC, ISO 8601).
        // While waiting they come after every fresh submission.
        QStringLiteral("create table if not exists rejudges ("
                       "solution integer primary key, requested text not null)"),
        // Every sample of a problem as the page shows it (HTML for inside
        // <pre>), numbered from 1; problem.sampleinput/sampleoutput keep the
        // first for readers that know only those.
        QStringLiteral("create table if not exists problem_samples ("
                       "problem integer not null, position integer not null,"
                       " input text not null, output text not null,"
                       " primary key (problem, position))"),
        // One row per change of a problem by the organiser's tool (import,
        // replacement, new limits or title, removal; changed: UTC, ISO
        // 8601). The pages keep problems in memory and compare the largest
        // id with the one they last saw, so a change shows at once rather
        // than when their copy expires.
        QStringLiteral("create table if not exists problem_changes ("
                       "id integer primary key autoincrement, problem integer not null,"
                       " changed text not null)"),
        // Every judged test of a submission, in judging order (position from
        // 0): its verdict, CPU time (ms), peak memory (bytes) and what the
        // checker said. Written with the verdict, replaced by a new judging.
        QStringLiteral("create table if not exists judge_test_results ("
                       "solution integer not null, position integer not null,"
                       " name text not null, sample integer not null default 0,"
                       " result integer not null, time integer not null default 0,"
                       " memory integer not null default 0, message text,"
                       " primary key (solution, position))"),
        // A statement given as a PDF file, shown on the problem page beside
        // whatever text the problem has: its language as the package named
        // it (empty: none), and the SHA-256 of the bytes in hex, which the
        // page puts into the file's address so no browser shows an old one.
        QStringLiteral("create table if not exists problem_pdfs ("
                       "problem integer primary key, language text not null default '',"
                       " digest text not null, content blob not null)"),
    };
}

QStringList JudgeSchema::indexStatements()
{
    // Each filter of the status list (user, problem, accepted, and their
    // pairs) finds its rows and its count by an index whose last column
    // gives the newest-first order; (uid, pid) also groups the standings
    // without a sort. The interval check of the submission page and the
    // judge's queue (result 0) are served as well.
    return {
        QStringLiteral("create index if not exists solution_by_user on solution (uid, id)"),
        QStringLiteral("create index if not exists solution_by_problem on solution (pid, id)"),
        QStringLiteral("create index if not exists solution_by_result on solution (result, id)"),
        QStringLiteral("create index if not exists solution_by_user_time"
                       " on solution (uid, submitime)"),
        QStringLiteral("create index if not exists solution_by_user_problem"
                       " on solution (uid, pid, id)"),
        QStringLiteral("create index if not exists solution_by_problem_result"
                       " on solution (pid, result, id)"),
        QStringLiteral("create index if not exists solution_by_user_result"
                       " on solution (uid, result, id)"),
    };
}

bool JudgeSchema::create(QSqlDatabase& database, QString* error)
{
    // The journal mode cannot change inside a transaction.
    if (!runAll(database, {QStringLiteral("pragma journal_mode=wal")}, error))
        return false;
    QSqlQuery query(database);
    return runInTransaction(
        query,
        [&](QSqlQuery& q) {
            return runAll(q, tableStatements() + judgeTableStatements() + indexStatements(), error)
                   && addAccountColumns(q, error);
        },
        error);
}

bool JudgeSchema::ensureJudgeTables(QSqlDatabase& database, QString* error)
{
    return runInTransaction(database, judgeTableStatements() + indexStatements(), error);
}

qint64 JudgeSchema::freshAccountStamp()
{
    return qint64(QRandomGenerator::system()->generate64() & ((quint64(1) << 53) - 1)) | 1;
}

bool JudgeSchema::ensureWebTables(QSqlQuery& query, QString* error)
{
    return runInTransaction(
        query,
        [&](QSqlQuery& q) {
            // A file without the shared tables (not a judge database) gets
            // no indexes on them.
            const bool shared =
                q.exec(QStringLiteral("select count(*) from sqlite_master where type = 'table'"
                                      " and name = 'solution'"))
                && q.next() && q.value(0).toInt() == 1;
            return runAll(q, judgeTableStatements() + (shared ? indexStatements() : QStringList()),
                          error)
                   && addAccountColumns(q, error);
        },
        error);
}
