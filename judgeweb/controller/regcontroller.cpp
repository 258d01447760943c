#include "regcontroller.h"

#include "httprequest.h"
#include "judgedatabase.h"
#include "pagecontext.h"
#include "pagehelpers.h"
#include "usernamerules.h"

RegController::RegController(QObject* parent)
    : tarnvik::HttpRequestHandler(parent)
{
}

void RegController::service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    const QByteArray user = request.getParameter("user");
    QByteArray password = request.getParameter("pass");

    // Registration neither needs nor makes a session.
    PageContext page(request, response, PageContext::NoSession);
    tarnvik::Template t = page.loadTemplate(QStringLiteral("reg"));

    if (user.isEmpty()) {
        t.setCondition("IsGet", true);
    } else {
        t.setCondition("IsGet", false);
        const QString userText = textFromBytes(user);
        if (isIllegalUserName(userText)) {
            t.setCondition("IsError", true);
            t.setVariable("ErrorMsg", QStringLiteral("用户名存在非法字符"));
        } else if (JudgeDatabase::instance().registerUser(user, password, page.clientAddress())) {
            t.setCondition("IsError", false);
            t.setVariable("UserName", userText);
        } else {
            t.setCondition("IsError", true);
            t.setVariable("ErrorMsg", QStringLiteral("用户名已存在!"));
        }
    }
    page.writePage(t);
}
