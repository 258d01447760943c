#include "logoutcontroller.h"

#include "global.h"
#include "httprequest.h"
#include "httpresponse.h"
#include "httpsession.h"
#include "httpsessionstore.h"

LogoutController::LogoutController(QObject* parent)
    : tarnvik::HttpRequestHandler(parent)
{
}

void LogoutController::service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    tarnvik::HttpSession session = sessionStore->getSession(request, response, false);
    if (session.contains("username"))
        session.remove("username");
    if (session.contains("logintime"))
        session.remove("logintime");
    response.redirect("/");
}
