#ifndef CONTROLLER_STANDINGSTABLE_H
#define CONTROLLER_STANDINGSTABLE_H

#include <QHashFunctions>
#include <QString>

#include "matchrecord.h"
#include "pagetexts.h"
#include "standings.h"

uint qHash(const Standings::Rules& rules, uint seed = 0);

// Which standings a visitor sees: those of one match (its record; none
// before any match was started), live for the administrator and frozen for
// everybody else while the match's freeze holds.
struct StandingsView
{
    MatchRecord match;
    Standings::Rules rules;
};

// The standings of this match as the visitor sees them. Without a match
// (none was ever started) the current match list is ranked by every
// submission - nothing at all under the strict contest rules.
StandingsView standingsView(const MatchRecord& match, bool forAdministrator);

// The standings under these rules as one HTML table (headers in the
// language), computed from the database.
QString buildStandingsTable(const Standings::Rules& rules,
                            PageLanguage language = PageLanguage::Chinese);

// The same table from the result all visitors share: computed again only
// when the database, the rules or the language changed, and asked about
// changes at most once per the "resultsMaxAge" setting (see
// DatabaseOptions), so a newly judged submission shows within that time.
QString sharedStandingsTable(const Standings::Rules& rules,
                             PageLanguage language = PageLanguage::Chinese);

// The letter that heads a problem's column: A, B, ... Z, AA, AB, ... by
// its place (from 0) in the match's order.
QString problemLetter(int index);

// The titles of the match's problems, read once per change of the
// database for every visitor (the legend above the table).
QHash<int, QByteArray> sharedProblemTitles(const QList<int>& problems);

// The ranked lines under these rules, computed from the database.
QVector<Standings::Line> standingsLines(const Standings::Rules& rules);

#endif // CONTROLLER_STANDINGSTABLE_H
