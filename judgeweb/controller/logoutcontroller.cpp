#include "logoutcontroller.h"

#include "pagecontext.h"

LogoutController::LogoutController(QObject* parent)
    : tarnvik::HttpRequestHandler(parent)
{
}

void LogoutController::service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    if (PageContext::refuseUnlessPosted(request, response)
        || PageContext::refuseFromOtherSite(request, response))
        return;
    // A visitor without a session has nothing to log out of and gets none.
    PageContext page(request, response, PageContext::ExistingSession, PageContext::NoContentType);
    page.logOut();
    page.redirect("/");
}
