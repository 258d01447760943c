/*
 * Creates a temporary SQLite database laid out like the judging program's, on its own named
 * connection, and offers helpers that seed it for tests. The constructor opens judge.db inside
 * m_dir and, unless withoutTables is requested, creates the tables; m_valid records whether every
 * step worked. Each helper runs its statements through database() and, when one fails, keeps the
 * driver's message in m_lastError. The destructor closes and removes the connection, so copies
 * obtained from database() should be gone by then.
 */
#include "judgedbfixture.h"

#include "judgeschema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

JudgeDbFixture::JudgeDbFixture(Schema schema)
    : m_path(m_dir.filePath(QStringLiteral("judge.db"))),
      m_connectionName(QStringLiteral("fixture_") + QUuid::createUuid().toString(QUuid::Id128))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(m_path);
    // The && chain stops at the first failure, so a failed open skips table creation and leaves
    // m_valid false.
    m_valid = m_dir.isValid() && db.open() && (schema == withoutTables || createTables());
}

JudgeDbFixture::~JudgeDbFixture()
{
    {
        QSqlDatabase db = database();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase JudgeDbFixture::database() const
{
    // Passing false returns the connection as it is, without reopening it.
    return QSqlDatabase::database(m_connectionName, false);
}

// Column positions as the judging program lays them out; "problem" is read
// with select * and must keep its first twelve columns in this order.
bool JudgeDbFixture::createTables()
{
    // "desc" and "match" are quoted because they are SQL keywords, and addAccountColumns runs
    // last, once users exists.
    return exec("create table users (id integer primary key autoincrement, "
                "user text unique not null, pass text, ip text)")
           && exec("create table problem (id integer primary key, title text, \"desc\" text, "
                   "input text, output text, sampleinput text, sampleoutput text, tips text, "
                   "memorylimit integer, timelimit integer, accepted integer default 0, "
                   "submitted integer default 0, data blob)")
           && exec("create table solution (id integer primary key autoincrement, code text, "
                   "uid text, pid integer, lang integer, result integer, ip text, "
                   "submitime text default (datetime('now','localtime')), "
                   "score integer default 0, time integer default 0, memory integer default 0)")
           && exec("create table \"match\" (orderid text)") && addAccountColumns();
}

// What judgeweb adds to the judging program's "users" at start-up.
bool JudgeDbFixture::addAccountColumns()
{
    QSqlQuery query(database());
    // The columns come from JudgeSchema itself, so the test tables get the same additions the
    // server makes at start-up.
    return JudgeSchema::addAccountColumns(query, &m_lastError);
}

bool JudgeDbFixture::exec(const QString& sql)
{
    QSqlQuery query(database());
    if (query.exec(sql))
        return true;
    m_lastError = query.lastError().text();
    return false;
}

QVariant JudgeDbFixture::scalar(const QString& sql)
{
    QSqlQuery query(database());
    // An invalid QVariant stands both for a statement that failed and for one that returned no
    // row.
    if (query.exec(sql) && query.next())
        return query.value(0);
    m_lastError = query.lastError().text();
    return QVariant();
}

bool JudgeDbFixture::addProblem(int id, const QString& title)
{
    QSqlQuery query(database());
    // Values are given by position in createTables' column order, with accepted 7, submitted 9 and
    // a two-byte data blob.
    query.prepare("insert into problem values (:id, :title, :desc, 'in', 'out', '1 2', '3', "
                  "'tip', 65536, 1000, 7, 9, x'00ff')");
    query.bindValue(":id", id);
    query.bindValue(":title", title);
    query.bindValue(":desc", QStringLiteral("statement of ") + title);
    if (query.exec())
        return true;
    m_lastError = query.lastError().text();
    return false;
}

bool JudgeDbFixture::addSubmission(int id, const QString& user, int problem, int result, int score,
                                   const QString& submitime)
{
    QSqlQuery query(database());
    query.prepare("insert into solution (id, code, uid, pid, lang, result, ip, submitime, "
                  "score, time, memory) values (:id, 'int main(){}', :uid, :pid, 1, :result, "
                  "'10.0.0.1', :submitime, :score, :time, :memory)");
    query.bindValue(":id", id);
    query.bindValue(":uid", user);
    query.bindValue(":pid", problem);
    query.bindValue(":result", result);
    query.bindValue(":submitime", submitime);
    query.bindValue(":score", score);
    // time and memory are derived from id, for example id 3 gives time 30 and memory 3072, so rows
    // can be told apart.
    query.bindValue(":time", id * 10);
    query.bindValue(":memory", id * 1024);
    if (query.exec())
        return true;
    m_lastError = query.lastError().text();
    return false;
}

bool JudgeDbFixture::setMatchOrder(const QString& orderText)
{
    // Clearing the table first leaves the row inserted here as its only one.
    if (!exec("delete from \"match\""))
        return false;
    QSqlQuery query(database());
    query.prepare("insert into \"match\" (orderid) values (:order)");
    query.bindValue(":order", orderText);
    if (query.exec())
        return true;
    m_lastError = query.lastError().text();
    return false;
}
