#include "logincontroller.h"

#include <QTime>
#include <QtDebug>

#include "global.h"
#include "httprequest.h"
#include "httpresponse.h"
#include "httpsession.h"
#include "httpsessionstore.h"
#include "judgedatabase.h"
#include "pagehelpers.h"
#include "pagerules.h"
#include "usernamerules.h"

LoginController::LoginController(QObject* parent)
    : tarnvik::HttpRequestHandler(parent)
{
}

void LoginController::service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    tarnvik::HttpSession session = sessionStore->getSession(request, response, true);
    if (!session.contains("username")) {
        const QByteArray user = request.getParameter("username");
        QByteArray password = request.getParameter("password");
        if (!isIllegalUserName(PageRules::textFromBytes(user))) {
            if (JudgeDatabase::instance().checkLogin(user, password)) {
                session.set("username", user);
                session.set("logintime", QTime::currentTime());
            } else if (!user.isEmpty()) {
                qCritical("Login failed!");
            }
        }
    }
    response.redirect("/left");
}
