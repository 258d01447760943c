/*
 * Sends an administrator the standings of one match as a CSV attachment. The match is the current
 * one or the one named by "match". Its rules are taken with the freeze lifted, and the lines are
 * computed through standingsLines rather than taken from the shared HTML tables.
 */
#include "resultscontroller.h"

#include "httprequest.h"
#include "httpresponse.h"
#include "judgedatabase.h"
#include "judgevalues.h"
#include "matchclock.h"
#include "pagecontext.h"
#include "standingsexport.h"
#include "standingssource.h"
#include "standingstable.h"

ResultsController::ResultsController(QObject* parent)
    : tarnvik::HttpRequestHandler(parent)
{
}

void ResultsController::service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    PageContext page(request, response, PageContext::ExistingSession, PageContext::NoContentType);
    if (!page.isAdmin()) {
        page.refuse(403, "Forbidden", PageText::RefusedTitle, PageText::ResultsOnlyAdministrator);
        return;
    }
    const QByteArray asked = request.getParameter("match");
    MatchRecord match = MatchClock::instance().current();
    // An empty "match" keeps the current match. Any other value, even a non-numeric one that reads
    // as 0, goes through loadMatch, and the existence check below decides the outcome.
    if (!asked.isEmpty())
        JudgeDatabase::instance().loadMatch(asked.toLongLong(), &match);
    if (!match.exists()) {
        page.refuse(404, "Not found", PageText::RefusedTitle, PageText::NoSuchMatch);
        return;
    }
    const Standings::Rules rules =
        StandingsSource::rulesOf(match, QString::fromUtf8(adminName), false);
    const QHash<int, QByteArray> titles =
        JudgeDatabase::instance().loadProblemTitles(match.problems);
    QList<StandingsExport::Column> columns;
    // Columns follow the match's problem order, and a problem with no stored title gets an empty
    // name.
    for (const int id : match.problems)
        columns.append({id, QString::fromUtf8(titles.value(id))});
    response.setHeader("Content-Type", "text/csv; charset=UTF-8");
    // For match 7 the download is named standings-7.csv, and no-store keeps the file out of
    // caches.
    response.setHeader("Content-Disposition", "attachment; filename=\"standings-"
                                                  + QByteArray::number(match.id) + ".csv\"");
    response.setHeader("Cache-Control", "private, no-store");
    response.write(StandingsExport::csv(standingsLines(rules), columns, rules.mode), true);
}
