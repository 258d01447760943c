/*
 * Reads and changes rows of table users by user name, and counts a user's submissions in table
 * solution by uid. Updates and deletes report through found whether any row matched, using
 * numRowsAffected, so an unknown name is not an error. Passwords arrive already in stored form and
 * are written as Latin-1 text. Adding an account, setting a password and disabling an account also
 * write a new stamp from JudgeSchema::freshAccountStamp.
 */
#include "usertable.h"

#include "judgedb.h"
#include "judgeschema.h"

#include <QSqlQuery>
#include <QVariant>

UserTable::UserTable(QSqlDatabase& db)
    : m_db(db)
{
}

bool UserTable::exists(const QString& name, bool* exists, QString* error)
{
    QSqlQuery query(m_db);
    // Any matching row counts, even if several rows share the name.
    if (!Sql::run(query, QStringLiteral("select count(*) from users where user=?"), {name}, error))
        return false;
    *exists = query.next() && query.value(0).toInt() > 0;
    return true;
}

bool UserTable::add(const QString& name, const QByteArray& storedPassword, QString* error)
{
    // The address column records where a page registration came from; an
    // account made here has none.
    return Sql::run(
        m_db, QStringLiteral("insert into users (user, pass, ip, stamp) values (?, ?, '', ?)"),
        {name, QString::fromLatin1(storedPassword), JudgeSchema::freshAccountStamp()}, error);
}

bool UserTable::setPassword(const QString& name, const QByteArray& storedPassword, bool* found,
                            QString* error)
{
    QSqlQuery query(m_db);
    if (!Sql::run(query, QStringLiteral("update users set pass=?, stamp=? where user=?"),
                  {QString::fromLatin1(storedPassword), JudgeSchema::freshAccountStamp(), name},
                  error))
        return false;
    *found = query.numRowsAffected() > 0;
    return true;
}

bool UserTable::setDisabled(const QString& name, bool disabled, bool* found, QString* error)
{
    QSqlQuery query(m_db);
    // Disabling writes a new stamp, while enabling leaves the stamp as it was.
    const bool ran =
        disabled
            ? Sql::run(query, QStringLiteral("update users set disabled=1, stamp=? where user=?"),
                       {JudgeSchema::freshAccountStamp(), name}, error)
            : Sql::run(query, QStringLiteral("update users set disabled=0 where user=?"), {name},
                       error);
    if (!ran)
        return false;
    *found = query.numRowsAffected() > 0;
    return true;
}

bool UserTable::remove(const QString& name, bool* found, QString* error)
{
    QSqlQuery query(m_db);
    // Only the users row goes; the user's rows in solution stay.
    if (!Sql::run(query, QStringLiteral("delete from users where user=?"), {name}, error))
        return false;
    *found = query.numRowsAffected() > 0;
    return true;
}

bool UserTable::submissionCount(const QString& name, int* count, QString* error)
{
    QSqlQuery query(m_db);
    if (!Sql::run(query, QStringLiteral("select count(*) from solution where uid=?"), {name},
                  error))
        return false;
    *count = query.next() ? query.value(0).toInt() : 0;
    return true;
}

bool UserTable::names(QStringList* names, QString* error)
{
    QSqlQuery query(m_db);
    // No order is requested, so the names come in whatever order SQLite returns them.
    if (!Sql::run(query, QStringLiteral("select user from users"), {}, error))
        return false;
    names->clear();
    while (query.next())
        names->append(query.value(0).toString());
    return true;
}

bool UserTable::list(QList<UserSummary>* users, QString* error)
{
    QSqlQuery query(m_db);
    // The subquery counts each user's submissions. A NULL disabled reads as 0 and so as not
    // disabled.
    if (!Sql::run(query,
                  QStringLiteral("select u.user, (select count(*) from solution s where"
                                 " s.uid=u.user), u.disabled from users u order by u.id"),
                  {}, error))
        return false;
    users->clear();
    while (query.next())
        users->append(UserSummary{query.value(0).toString(), query.value(1).toInt(),
                                  query.value(2).toInt() != 0});
    return true;
}
