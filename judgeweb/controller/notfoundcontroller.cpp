/*
 * Answers an address no other handler serves with status 404, rendering the "notfound" template
 * with the requested path, or a fixed plain-text line when the template folder has no such page.
 */
#include "notfoundcontroller.h"

#include "httprequest.h"
#include "httpresponse.h"
#include "pagecontext.h"
#include "pagehelpers.h"

NotFoundController::NotFoundController(QObject* parent)
    : tarnvik::HttpRequestHandler(parent)
{
}

void NotFoundController::service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    // A mistyped address makes no session.
    PageContext page(request, response, PageContext::NoSession);
    // Set before either branch, so the plain-text fallback and the template page both answer 404.
    response.setStatus(404, "Not found");
    tarnvik::Template t = page.loadTemplate(QStringLiteral("notfound"));
    if (t.isEmpty()) {
        // A template folder from before this page existed.
        response.setHeader("Content-Type", "text/plain; charset=UTF-8");
        response.write("The URL is wrong, no such document.", true);
        return;
    }
    t.setVariable("Address", PageContext::visitorHtml(textFromBytes(request.getPath())));
    page.writePage(t);
}
