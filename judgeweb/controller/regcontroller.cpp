#include "regcontroller.h"

#include "httprequest.h"
#include "judgedatabase.h"
#include "judgevalues.h"
#include "pagecontext.h"
#include "pagehelpers.h"
#include "usernamerules.h"

namespace {

QString nameMessage(UserNameProblem problem)
{
    switch (problem) {
    case UserNameProblem::None:
        break;
    case UserNameProblem::Empty:
        return QStringLiteral("用户名不能为空");
    case UserNameProblem::IllegalCharacter:
        return QStringLiteral("用户名存在非法字符");
    case UserNameProblem::InvisibleCharacter:
        return QStringLiteral("用户名不能含有控制字符或不可见字符");
    case UserNameProblem::TooLong:
        return QStringLiteral("用户名不能超过 %1 个字符").arg(maxUserNameLength);
    case UserNameProblem::LikeAdministrator:
        return QStringLiteral("用户名与管理员的用户名相同或相似");
    }
    return QString();
}

// Why the posted form cannot become an account; empty when it can. The
// confirmation is compared only when the form sends one, so tools that
// post name and password alone keep working.
QString refusal(const tarnvik::HttpRequest& request, const QByteArray& user,
                const QByteArray& password)
{
    // The name as it would be stored ends at a zero byte and loses a
    // leading byte order mark: both would hide part of what was sent.
    UserNameProblem problem = userNameProblem(textFromBytes(user), QString::fromUtf8(adminName));
    if (problem == UserNameProblem::None
        && (user.contains('\0') || user.startsWith("\xEF\xBB\xBF")))
        problem = UserNameProblem::InvisibleCharacter;
    const QString nameProblem = nameMessage(problem);
    if (!nameProblem.isEmpty())
        return nameProblem;
    if (password.isEmpty())
        return QStringLiteral("密码不能为空");
    if (!request.getParameters("pass2").isEmpty() && request.getParameter("pass2") != password)
        return QStringLiteral("两次输入的密码不一致");
    return QString();
}

} // namespace

RegController::RegController(QObject* parent)
    : tarnvik::HttpRequestHandler(parent)
{
}

void RegController::service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    const QByteArray user = request.getParameter("user");
    QByteArray password = request.getParameter("pass");
    if (!user.isEmpty() && PageContext::refuseFromOtherSite(request, response))
        return;

    // Registration neither needs nor makes a session.
    PageContext page(request, response, PageContext::NoSession);
    tarnvik::Template t = page.loadTemplate(QStringLiteral("reg"));

    if (user.isEmpty()) {
        t.setCondition("IsGet", true);
    } else {
        t.setCondition("IsGet", false);
        const QString userText = textFromBytes(user);
        const QString refused = refusal(request, user, password);
        if (!refused.isEmpty()) {
            t.setCondition("IsError", true);
            t.setVariable("ErrorMsg", refused);
        } else if (JudgeDatabase::instance().registerUser(user, password, page.clientAddress())) {
            t.setCondition("IsError", false);
            t.setVariable("UserName", PageContext::visitorText(userText));
        } else {
            t.setCondition("IsError", true);
            t.setVariable("ErrorMsg", QStringLiteral("用户名已存在!"));
        }
    }
    page.writePage(t);
}
