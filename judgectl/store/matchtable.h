#ifndef JUDGECTL_MATCHTABLE_H
#define JUDGECTL_MATCHTABLE_H

#include <QList>
#include <QString>

class QSqlDatabase;

// Table "match": the problem numbers of the current match, in display
// order, as one comma-separated text in its first row.
class MatchTable
{
public:
    explicit MatchTable(QSqlDatabase& db);

    // The order text of the first row; empty when there is none.
    bool order(QString* order, QString* error);
    // The problems the order names (MatchOrder::problems): in order, each once.
    bool problems(QList<int>* ids, QString* error);
    // Replaces every row by one holding the given order.
    bool setProblems(const QList<int>& ids, QString* error);
    bool clear(QString* error);

private:
    QSqlDatabase& m_db;
};

#endif // JUDGECTL_MATCHTABLE_H
