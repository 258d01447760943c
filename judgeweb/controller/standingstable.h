#ifndef CONTROLLER_STANDINGSTABLE_H
#define CONTROLLER_STANDINGSTABLE_H

#include <QByteArray>
#include <QString>
#include <QVector>

// One user's line of the standings, indexed by problem number.
struct StandingEntry
{
    QByteArray name;
    QVector<int> scores;
    QVector<int> minutes;
    QVector<int> wrong;
    int penalty = 0;
    int total = 0;
};

// The standings of the current match as one HTML table, recomputed from
// the database on every call.
QString buildStandingsTable();

#endif // CONTROLLER_STANDINGSTABLE_H
