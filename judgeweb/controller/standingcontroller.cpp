#include "standingcontroller.h"

#include "judgevalues.h"
#include "pagecontext.h"
#include "pagehelpers.h"
#include "standingstable.h"

StandingController::StandingController(QObject* parent)
    : tarnvik::HttpRequestHandler(parent)
{
}

void StandingController::service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    PageContext page(request, response);
    tarnvik::Template t = page.loadTemplate(QStringLiteral("standing"));
    const bool admin = page.isAdmin();

    t.setCondition("IsLogin", page.isLoggedIn());
    t.setCondition("IsAdmin", admin);
    t.setVariable("UserName", page.userName());
    t.setCondition("IsMatchStart", true);
    // The "+2" / "-3" cells of the accepted-count mode need a legend.
    t.setCondition("IsAcm", matchMode == 2);

    if (resultsWithheld(admin, matchStarted)) {
        t.setVariable("sortUsers", QStringLiteral("NOI比赛模式，赛时不能查看成绩!"));
    } else {
        const QString table = sharedStandingsTable(currentStandingsKey());
        const int zero = table.indexOf(QChar(0));
        t.setVariable("sortUsers", zero < 0 ? table : table.left(zero));
    }
    page.writePage(t);
}
