/*
 * Renders the standings page for the current match or for the one asked for by "match". It picks
 * the match and derives its rules through standingsView, frozen for everybody but the
 * administrator. It then fills the match details, the list of all matches and the problem legend
 * into the template. Finally it puts the shared HTML table, a withheld notice or a not-found
 * message into "sortUsers". One clock reading is passed to every helper, so all parts of the page
 * agree on whether the match runs or is frozen.
 */
#include "standingcontroller.h"

#include <QDateTime>

#include "httprequest.h"
#include "httpresponse.h"
#include "judgedatabase.h"
#include "judgevalues.h"
#include "matchclock.h"
#include "matchmode.h"
#include "pagecontext.h"
#include "pagehelpers.h"
#include "standingstable.h"

namespace {

QString shownTime(qint64 ms)
{
    // Zero or negative times show as an empty string rather than as the start of the epoch.
    return ms > 0 ? QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd hh:mm"))
                  : QString();
}

// Every match started so far, newest first, each linking to its standings.
void setMatchList(tarnvik::Template& t, const MatchRecord& shown, qint64 now,
                  const PageContext& page)
{
    const QList<MatchRecord> matches = JudgeDatabase::instance().loadMatches();
    // With a single match there is nothing to choose between, so the list is hidden, though its
    // rows are still filled.
    t.setCondition("HasMatchList", matches.size() > 1);
    t.loop("match", matches.size());
    for (int k = 0; k < matches.size(); ++k) {
        const MatchRecord& m = matches.at(k);
        const QString item = QStringLiteral("match%1.").arg(k);
        t.setVariable(item + "id", QString::number(m.id));
        t.setVariable(item + "start", shownTime(m.startMs));
        t.setVariable(item + "state", page.text(m.runningAt(now) ? PageText::MatchStateRunning
                                                                 : PageText::MatchStateEnded));
        t.setVariable(item + "shown", m.id == shown.id ? QStringLiteral("shown") : QString());
    }
}

void setShownMatch(tarnvik::Template& t, const MatchRecord& match, bool admin, qint64 now)
{
    t.setCondition("HasMatch", match.exists());
    t.setVariable("MatchId", match.exists() ? QString::number(match.id) : QString());
    t.setVariable("MatchStart", shownTime(match.startMs));
    t.setCondition("MatchEnded", match.exists() && !match.runningAt(now));
    // The end time appears only once the match is no longer running at the given moment.
    t.setVariable("MatchEnd", match.runningAt(now) ? QString() : shownTime(match.endMs()));
    t.setCondition("CanDownload", admin && match.exists());
    const bool frozen = match.frozenAt(now);
    // Contestants see the scoreboard as it stood at the freeze; the
    // administrator sees it live and is told that it is frozen for others.
    t.setCondition("IsFrozen", frozen);
    t.setVariable("FreezeTime", frozen ? shownTime(match.freezeMs) : QString());
}

// The legend above the table: each column's letter with its problem.
void setProblemLegend(tarnvik::Template& t, const QList<int>& problems)
{
    const QHash<int, QByteArray> titles = sharedProblemTitles(problems);
    t.setCondition("HasProblems", !problems.isEmpty());
    t.loop("problem", problems.size());
    for (int k = 0; k < problems.size(); ++k) {
        const QString item = QStringLiteral("problem%1.").arg(k);
        // The letter comes from the position in the match's order, as in the table's header
        // columns, so index 2 is C in both places.
        t.setVariable(item + "letter", problemLetter(k));
        t.setVariable(item + "id", QString::number(problems.at(k)));
        t.setVariable(item + "title",
                      PageContext::visitorHtml(textFromBytes(titles.value(problems.at(k)))));
    }
}

void setRules(tarnvik::Template& t, const Standings::Rules& rules)
{
    // The "+2" / "-3" cells of the accepted-or-not contest need a legend.
    t.setCondition("IsAcm", rules.mode == MatchMode::Acm);
    t.setVariable("PenaltyMinutes", QString::number(rules.penaltyMinutes));
    t.setCondition("CompileErrorCounts", rules.compileErrorPenalty);
}

} // namespace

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

    MatchClock& clock = MatchClock::instance();
    const MatchRecord current = clock.current();
    const QByteArray asked = request.getParameter("match");
    MatchRecord match = current;
    // Another match is read from the database only when its number differs from the current one; a
    // non-numeric value reads as 0.
    if (!asked.isEmpty() && asked.toLongLong() != current.id)
        JudgeDatabase::instance().loadMatch(asked.toLongLong(), &match);
    const qint64 now = clock.now();
    const StandingsView view = standingsView(match, admin);
    setShownMatch(t, match, admin, now);
    setRules(t, view.rules);
    setMatchList(t, match, now, page);
    setProblemLegend(t, view.rules.problems);

    // A named match that does not exist still gets the full page with its navigation, with status
    // 404 and a message in place of the table.
    if (!asked.isEmpty() && !match.exists()) {
        response.setStatus(404, "Not found");
        t.setVariable("sortUsers", page.text(PageText::NoSuchMatch));
    } else if (match.id == current.id && resultsWithheld(admin, matchRunning())) {
        t.setVariable("sortUsers", page.text(PageText::StandingsWithheld));
    } else {
        // The table is looked up by the rules and the language, so its text may be one already
        // built for another visitor.
        const QString table = sharedStandingsTable(view.rules, page.language());
        const int zero = table.indexOf(QChar(0));
        t.setVariable("sortUsers", zero < 0 ? table : table.left(zero));
    }
    page.writePage(t);
}
