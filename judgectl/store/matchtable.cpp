/*
 * Keeps the current match's problem order as the text in the first row of table match, and
 * converts between that text and problem numbers with MatchOrder. setProblems deletes every row
 * before inserting one, so one row remains when both steps succeed.
 */
#include "matchtable.h"

#include "judgedb.h"
#include "matchorder.h"

#include <QSqlQuery>
#include <QVariant>

MatchTable::MatchTable(QSqlDatabase& db)
    : m_db(db)
{
}

bool MatchTable::order(QString* order, QString* error)
{
    QSqlQuery query(m_db);
    if (!Sql::run(query, QStringLiteral("select orderid from match limit 0,1"), {}, error))
        return false;
    *order = query.next() ? query.value(0).toString() : QString();
    return true;
}

bool MatchTable::problems(QList<int>* ids, QString* error)
{
    QString text;
    if (!order(&text, error))
        return false;
    *ids = MatchOrder(text).problems();
    return true;
}

bool MatchTable::setProblems(const QList<int>& ids, QString* error)
{
    return clear(error)
           && Sql::run(m_db, QStringLiteral("insert into match (orderid) values (?)"),
                       {MatchOrder::textOf(ids)}, error);
}

bool MatchTable::clear(QString* error)
{
    return Sql::run(m_db, QStringLiteral("delete from match"), {}, error);
}
