#include "logincontroller.h"

#include <QtDebug>

#include "httprequest.h"
#include "judgedatabase.h"
#include "pagecontext.h"
#include "pagehelpers.h"
#include "usernamerules.h"

LoginController::LoginController(QObject* parent)
    : tarnvik::HttpRequestHandler(parent)
{
}

void LoginController::service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    PageContext page(request, response, PageContext::CreateSession, PageContext::NoContentType);
    if (!page.sessionHasLogin()) {
        const QByteArray user = request.getParameter("username");
        QByteArray password = request.getParameter("password");
        if (!isIllegalUserName(textFromBytes(user))) {
            if (JudgeDatabase::instance().checkLogin(user, password))
                page.logIn(user);
            else if (!user.isEmpty())
                qCritical("Login failed!");
        }
    }
    page.redirect("/left");
}
