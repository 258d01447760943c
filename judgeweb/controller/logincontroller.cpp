#include "logincontroller.h"

#include <QtDebug>

#include "global.h"
#include "httprequest.h"
#include "httpresponse.h"
#include "judgedatabase.h"
#include "loginthrottle.h"
#include "pagecontext.h"
#include "pagehelpers.h"
#include "usernamerules.h"

namespace {

// A name or address that failed too often is told how long to wait; its
// password is not checked, and the thread does not wait either.
void refuseLocked(PageContext& page, tarnvik::HttpResponse& response, int seconds,
                  const QByteArray& user, const QString& address)
{
    qWarning("Login refused while locked: user \"%s\" from %s, %d s left",
             textFromBytes(user).toUtf8().constData(), qPrintable(address), seconds);
    response.setHeader("Retry-After", seconds);
    page.refuse(429, "Too Many Requests", PageText::LoginLockedTitle, PageText::LoginLockedMessage,
                {QString::number(seconds)});
}

} // namespace

LoginController::LoginController(QObject* parent)
    : tarnvik::HttpRequestHandler(parent)
{
}

void LoginController::service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    if (PageContext::refuseUnlessPosted(request, response)
        || PageContext::refuseFromOtherSite(request, response))
        return;
    PageContext page(request, response, PageContext::CreateSession, PageContext::NoContentType);
    if (page.sessionHasLogin()) {
        page.redirect("/left");
        return;
    }
    const QByteArray user = request.getParameter("username");
    QByteArray password = request.getParameter("password");
    bool loggedIn = false;
    if (!isIllegalUserName(textFromBytes(user))) {
        const QString address = page.clientAddress();
        const int locked = loginThrottle ? loginThrottle->lockedSeconds(user, address) : 0;
        if (locked > 0) {
            refuseLocked(page, response, locked, user, address);
            return;
        }
        const JudgeDatabase::Login login =
            JudgeDatabase::instance().checkAccountLogin(user, password);
        password.fill('\0');
        if (login.outcome == JudgeDatabase::Login::Disabled) {
            // The right password: no failure to count, but no login either.
            qWarning("Login refused: user \"%s\" is disabled",
                     textFromBytes(user).toUtf8().constData());
            page.refuse(403, "Forbidden", PageText::AccountDisabledTitle,
                        PageText::AccountDisabledMessage);
            return;
        }
        loggedIn = login.outcome == JudgeDatabase::Login::Accepted;
        if (loggedIn) {
            page.logIn(user, login.stamp);
            if (loginThrottle)
                loginThrottle->succeeded(user, address);
        } else if (!user.isEmpty()) {
            if (loginThrottle)
                loginThrottle->failed(user, address);
            qCritical("Login failed! user \"%s\" from %s", textFromBytes(user).toUtf8().constData(),
                      qPrintable(address));
        }
    }
    password.fill('\0');
    // The side panel is reached by a GET either way, so reloading it never
    // posts the password again; a failure names itself and the name typed
    // in the address, never the password.
    const bool attempted = !request.getParameters("username").isEmpty()
                           || !request.getParameters("password").isEmpty();
    if (loggedIn || !attempted)
        page.redirect("/left");
    else
        page.redirect("/left?login=failed&name=" + user.toPercentEncoding());
}
