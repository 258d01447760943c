#include "regcontroller.h"

#include "global.h"
#include "httprequest.h"
#include "httpresponse.h"
#include "judgedatabase.h"
#include "pagehelpers.h"
#include "pagerules.h"
#include "templatecache.h"
#include "usernamerules.h"

RegController::RegController(QObject* parent)
    : tarnvik::HttpRequestHandler(parent)
{
}

void RegController::service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    const QByteArray user = request.getParameter("user");
    QByteArray password = request.getParameter("pass");
    const QString languages = PageRules::acceptLanguage(request);

    response.setHeader("Content-Type", "text/html; charset=UTF-8");
    tarnvik::Template t = templateCache->getTemplate(QStringLiteral("reg"), languages);

    if (user.isEmpty()) {
        t.setCondition("IsGet", true);
    } else {
        t.setCondition("IsGet", false);
        const QString userText = PageRules::textFromBytes(user);
        if (isIllegalUserName(userText)) {
            t.setCondition("IsError", true);
            t.setVariable("ErrorMsg", QStringLiteral("用户名存在非法字符"));
        } else if (JudgeDatabase::instance().registerUser(
                       user, password, PageRules::clientAddress(request.getPeerAddress()))) {
            t.setCondition("IsError", false);
            t.setVariable("UserName", userText);
        } else {
            t.setCondition("IsError", true);
            t.setVariable("ErrorMsg", QStringLiteral("用户名已存在!"));
        }
    }
    response.write(t.toUtf8(), true);
}
