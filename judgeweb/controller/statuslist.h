#ifndef CONTROLLER_STATUSLIST_H
#define CONTROLLER_STATUSLIST_H

#include <QByteArray>
#include <QList>

#include "judgedatabase.h"

// The filters of the status list: a user, a problem, accepted only, and
// the window of one match ("match=N").
struct StatusListFilter
{
    QByteArray user;
    QByteArray problem;
    QByteArray result; // "4" (accepted only) or empty: no other value filters
    StatusWindow window;

    // The filter a request names; any "res" but "4" filters nothing.
    static StatusListFilter of(const QByteArray& user, const QByteArray& problem,
                               const QByteArray& result);

    bool operator==(const StatusListFilter& other) const
    {
        return user == other.user && problem == other.problem && result == other.result
               && window == other.window;
    }
};

uint qHash(const StatusListFilter& filter, uint seed = 0);

// Submissions on one page of the status list.
constexpr int statusPageSize = 40;

// How many submissions the filter selects, and its first page (the newest
// statusPageSize rows, flat as loadStatusRows gives them), both shared by
// every visitor like the standings: read again only when the database
// changed, and asked about changes at most once per "resultsMaxAge". The
// first page is what most visitors look at and what the live updates of
// every open list take new submissions from, so a crowd watching the list
// costs the database one read per change, not one per viewer.
int sharedStatusCount(const StatusListFilter& filter);
QList<QByteArray> sharedFirstPage(const StatusListFilter& filter);

#endif // CONTROLLER_STATUSLIST_H
