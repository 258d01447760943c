/*
 * Handles the administrator's rejudge request. It checks for a POST from this site and an
 * administrator, asks the judge database to rejudge the numbered submission, and redirects to that
 * submission's program view with rejudged=1 or rejudged=0.
 */
#include "rejudgecontroller.h"

#include "httprequest.h"
#include "judgedatabase.h"
#include "pagecontext.h"

RejudgeController::RejudgeController(QObject* parent)
    : tarnvik::HttpRequestHandler(parent)
{
}

void RejudgeController::service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    if (PageContext::refuseUnlessPosted(request, response)
        || PageContext::refuseFromOtherSite(request, response))
        return;
    PageContext page(request, response, PageContext::ExistingSession, PageContext::NoContentType);
    if (!page.isAdmin()) {
        page.refuse(403, "Forbidden", PageText::RefusedTitle, PageText::RejudgeOnlyAdministrator);
        return;
    }
    const int id = request.getParameter("id").toInt();
    // A missing or non-numeric id reads as 0 and never reaches the database, so the answer is a
    // redirect with rejudged=0.
    const bool sent = id > 0 && JudgeDatabase::instance().rejudge(id);
    if (sent)
        qInfo("Submission %d was sent back to the judge", id);
    page.redirect("/showprog?id=" + QByteArray::number(id)
                  + (sent ? QByteArrayLiteral("&rejudged=1") : QByteArrayLiteral("&rejudged=0")));
}
