#include "matchtable.h"

#include "judgedb.h"

#include <QSqlQuery>
#include <QStringList>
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
    ids->clear();
    for (const QString& entry : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = entry.trimmed().toInt(&ok);
        if (ok)
            ids->append(id);
    }
    return true;
}

bool MatchTable::setProblems(const QList<int>& ids, QString* error)
{
    return clear(error)
           && Sql::run(m_db, QStringLiteral("insert into match (orderid) values (?)"),
                       {orderText(ids)}, error);
}

bool MatchTable::clear(QString* error)
{
    return Sql::run(m_db, QStringLiteral("delete from match"), {}, error);
}

QString MatchTable::orderText(const QList<int>& ids)
{
    QStringList parts;
    for (const int id : ids)
        parts.append(QString::number(id));
    return parts.join(QLatin1Char(','));
}
