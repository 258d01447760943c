#include "leftcontroller.h"

#include <QDateTime>

#include "httprequest.h"
#include "judgevalues.h"
#include "pagecontext.h"
#include "pagehelpers.h"

LeftController::LeftController(QObject* parent)
    : tarnvik::HttpRequestHandler(parent)
{
}

void LeftController::service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    PageContext page(request, response);
    const bool admin = page.isAdmin();
    const bool matchControl = !request.getParameter("endmatch").isEmpty()
                              || !request.getParameter("startmatch").isEmpty();
    if (admin && matchControl && PageContext::refuseFromOtherSite(request, response))
        return;

    if (admin) {
        if (!request.getParameter("endmatch").isEmpty()) {
            matchStarted = false;
        } else if (!request.getParameter("startmatch").isEmpty()) {
            matchStartTime = QString::number(QDateTime::currentMSecsSinceEpoch());
            matchStarted = true;
        }
    }

    tarnvik::Template t = page.loadTemplate(QStringLiteral("left"));
    t.setVariable("UserName", admin ? QStringLiteral("超级管理员") : page.userName());
    t.setVariable("DurationSeconds", matchStartTime.load());
    t.setCondition("IsLogin", page.isLoggedIn());
    t.setCondition("IsMatchStart", matchStarted.load());
    t.setCondition("IsAdmin", admin);
    // After a failed login (LoginController's redirect): the reason, and
    // the name typed, back in the form.
    const bool loginFailed =
        !page.isLoggedIn() && request.getParameter("login") == QByteArrayLiteral("failed");
    t.setCondition("LoginFailed", loginFailed);
    t.setVariable("LoginName", loginFailed ? PageContext::visitorHtml(
                                   textFromBytes(request.getParameter("name")))
                                           : QString());
    page.writePage(t);
}
