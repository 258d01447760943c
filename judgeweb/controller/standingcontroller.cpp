#include "standingcontroller.h"

#include <QDateTime>

#include "judgevalues.h"
#include "matchclock.h"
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

    MatchClock& clock = MatchClock::instance();
    const bool frozen = clock.scoreboardFrozen();
    const QString freezeText = frozen ? QDateTime::fromMSecsSinceEpoch(clock.plan().freezeMs)
                                            .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                      : QString();
    // Contestants see the scoreboard as it stood at the freeze; the
    // administrator sees it live and is told that it is frozen for others.
    t.setCondition("IsFrozen", frozen);
    t.setVariable("FreezeTime", freezeText.left(16));
    if (resultsWithheld(admin, matchRunning())) {
        t.setVariable("sortUsers", page.text(PageText::StandingsWithheld));
    } else {
        StandingsKey key = currentStandingsKey(page.language());
        if (!admin)
            key.frozenBeforeText = freezeText;
        const QString table = sharedStandingsTable(key);
        const int zero = table.indexOf(QChar(0));
        t.setVariable("sortUsers", zero < 0 ? table : table.left(zero));
    }
    page.writePage(t);
}
