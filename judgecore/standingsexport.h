#ifndef JUDGECORE_STANDINGSEXPORT_H
#define JUDGECORE_STANDINGSEXPORT_H

#include "matchrecord.h"
#include "standings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

// The final standings written out for the organiser, in the cells the
// standings page shows (Standings::cellText).
namespace StandingsExport {

// A problem column: its number and title.
struct Column
{
    int id = 0;
    QString title;
};

// CSV (RFC 4180, UTF-8): a header row, then one row per contestant:
// rank, name, solved (mode 2; else total), penalty, one cell per problem
// in match order. The header names the problems by number.
QByteArray csv(const QVector<Standings::Line>& lines, const QList<Column>& columns, int mode);

// The ICPC results layout, tab-separated: the line "results\t1", then per
// contestant: name, rank, award (empty), solved (else total), penalty,
// minute of the last solve.
QByteArray tsv(const QVector<Standings::Line>& lines, int mode);

// One self-contained page to print or publish: the match, the table and
// what its cells mean, in the site's colours, needing no other file.
QByteArray html(const QVector<Standings::Line>& lines, const QList<Column>& columns,
                const MatchRecord& match);

} // namespace StandingsExport

#endif // JUDGECORE_STANDINGSEXPORT_H
