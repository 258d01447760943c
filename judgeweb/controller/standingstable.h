#ifndef CONTROLLER_STANDINGSTABLE_H
#define CONTROLLER_STANDINGSTABLE_H

#include <QByteArray>
#include <QHashFunctions>
#include <QString>
#include <QVector>

#include "pagetexts.h"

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

// Everything the standings table depends on besides the database. Visitors
// whose keys are equal see the same table, so it is computed once for all
// of them (sharedStandingsTable). What differs between visitors (results
// withheld from contestants during an NOI match, anything marked for the
// one visitor) is no part of the table and stays with the page.
//
// Variants of the table join as fields here, each used by
// buildStandingsTable and compared and hashed below: the strict rules that
// count only the submissions made since the match start, and the board
// frozen at a given time for contestants while the administrator sees it
// live.
struct StandingsKey
{
    int matchMode = 0;
    qint64 matchStartMs = 0; // minutes are counted from here
    // Strict contest rules: only submissions made from strictStartText (the
    // match start as stored times read) on count; none before any start.
    bool strictRules = false;
    QString strictStartText;
    // A frozen scoreboard, as contestants see it: only submissions made
    // before frozenBeforeText (stored-time form) count; empty: live.
    QString frozenBeforeText;
    // The language of the table's headers.
    PageLanguage language = PageLanguage::Chinese;

    bool operator==(const StandingsKey& other) const
    {
        return matchMode == other.matchMode && matchStartMs == other.matchStartMs
               && strictRules == other.strictRules && strictStartText == other.strictStartText
               && frozenBeforeText == other.frozenBeforeText && language == other.language;
    }
};

uint qHash(const StandingsKey& key, uint seed = 0);

// The key of the standings as the pages show them now, in the language.
StandingsKey currentStandingsKey(PageLanguage language = PageLanguage::Chinese);

// The standings of the current match as one HTML table, computed from the
// database (two queries) for the key.
QString buildStandingsTable(const StandingsKey& key);

// The same table from the result all visitors share: computed again only
// when the database or the key changed, and asked about changes at most
// once per the "resultsMaxAge" setting (see DatabaseOptions), so a newly
// judged submission shows within that time.
QString sharedStandingsTable(const StandingsKey& key);

#endif // CONTROLLER_STANDINGSTABLE_H
