#include "judgeschema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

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

// Runs the statements in one transaction: all of them or none.
bool runInTransaction(QSqlDatabase& database, const QStringList& statements, QString* error)
{
    if (!database.transaction()) {
        if (error)
            *error = database.lastError().text();
        return false;
    }
    if (!runAll(database, statements, error)) {
        database.rollback();
        return false;
    }
    if (!database.commit()) {
        if (error)
            *error = database.lastError().text();
        database.rollback();
        return false;
    }
    return true;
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
           + noticeTableStatements();
}

QStringList JudgeSchema::noticeTableStatements()
{
    return {
        // The organiser's notices to every contestant; posted is UTC, ISO 8601.
        QStringLiteral("create table if not exists announcements ("
                       "id integer primary key autoincrement, posted text not null,"
                       " message text not null)"),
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
    return runInTransaction(database,
                            tableStatements() + judgeTableStatements() + indexStatements(), error);
}

bool JudgeSchema::ensureJudgeTables(QSqlDatabase& database, QString* error)
{
    return runInTransaction(database, judgeTableStatements() + indexStatements(), error);
}
