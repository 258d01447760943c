#include "leftcontroller.h"

#include <QDateTime>

#include "httprequest.h"
#include "judgedatabase.h"
#include "judgevalues.h"
#include "matchclock.h"
#include "pagecontext.h"
#include "pagehelpers.h"

namespace {

constexpr qint64 minuteMs = 60 * 1000;
constexpr int longestMatchMinutes = 30 * 24 * 60;
constexpr int longestNotice = 500; // characters
constexpr int noticesShown = 5;

// Why a control request of the administrator was not carried out, by the
// code the redirect names; fixed texts only, nothing of the request.
QString controlMessage(const QByteArray& code, const PageContext& page)
{
    if (code == "length")
        return page.text(PageText::ControlLength).arg(longestMatchMinutes);
    if (code == "freeze")
        return page.text(PageText::ControlFreeze);
    if (code == "notice")
        return page.text(PageText::ControlNotice).arg(longestNotice);
    if (code == "store")
        return page.text(PageText::ControlStore);
    return QString();
}

// A time of the panel: month, day and time, with the year in front when it
// is not the current one (a match planned over the new year, an old notice).
QString panelTime(const QDateTime& time, qint64 nowMs)
{
    const bool thisYear = time.date().year() == QDateTime::fromMSecsSinceEpoch(nowMs).date().year();
    return time.toString(thisYear ? QStringLiteral("MM-dd hh:mm")
                                  : QStringLiteral("yyyy-MM-dd hh:mm"));
}

QString localText(qint64 ms, qint64 nowMs)
{
    return ms > 0 ? panelTime(QDateTime::fromMSecsSinceEpoch(ms), nowMs) : QString();
}

// The end of a match started now: "endat" (a local date and time as a
// browser's datetime-local field sends it) or "length" in minutes; 0 for
// an open-ended match, -1 when the request names an impossible end.
qint64 requestedEnd(const tarnvik::HttpRequest& request, qint64 now)
{
    const QByteArray endAt = request.getParameter("endat").trimmed();
    const QByteArray length = request.getParameter("length").trimmed();
    if (!endAt.isEmpty()) {
        QDateTime end = QDateTime::fromString(QString::fromLatin1(endAt), Qt::ISODate);
        const qint64 endMs = end.isValid() ? end.toMSecsSinceEpoch() : -1;
        return endMs > now && endMs <= now + longestMatchMinutes * minuteMs ? endMs : -1;
    }
    if (length.isEmpty())
        return 0;
    bool ok = false;
    const int minutes = length.toInt(&ok);
    return ok && minutes > 0 && minutes <= longestMatchMinutes ? now + minutes * minuteMs : -1;
}

// The start request: an error code, or empty when the match was started.
QByteArray startMatch(const tarnvik::HttpRequest& request)
{
    MatchClock& clock = MatchClock::instance();
    const qint64 now = clock.now();
    const qint64 end = requestedEnd(request, now);
    if (end < 0)
        return QByteArrayLiteral("length");
    const QByteArray freezeText = request.getParameter("freeze").trimmed();
    qint64 freeze = 0;
    if (!freezeText.isEmpty() && freezeText != "0") {
        bool ok = false;
        const int minutes = freezeText.toInt(&ok);
        freeze = end - qint64(minutes) * minuteMs;
        // A freeze as long as the match keeps the scoreboard blind throughout.
        if (!ok || minutes <= 0 || end == 0 || freeze < now)
            return QByteArrayLiteral("freeze");
    }
    return clock.start(now, end, freeze) ? QByteArray() : QByteArrayLiteral("store");
}

QByteArray postNotice(const tarnvik::HttpRequest& request)
{
    const QString text = textFromBytes(request.getParameter("notice")).trimmed();
    if (text.isEmpty() || text.size() > longestNotice)
        return QByteArrayLiteral("notice");
    const QString posted =
        QDateTime::fromMSecsSinceEpoch(MatchClock::instance().now(), Qt::UTC).toString(Qt::ISODate);
    return JudgeDatabase::instance().insertAnnouncement(text, posted) ? QByteArray()
                                                                      : QByteArrayLiteral("store");
}

// Carries out the administrator's posted request; empty when it went through.
QByteArray control(const tarnvik::HttpRequest& request)
{
    if (!request.getParameter("endmatch").isEmpty())
        return MatchClock::instance().end() ? QByteArray() : QByteArrayLiteral("store");
    if (!request.getParameter("startmatch").isEmpty())
        return startMatch(request);
    if (!request.getParameter("unfreeze").isEmpty())
        return MatchClock::instance().liftFreeze() ? QByteArray() : QByteArrayLiteral("store");
    if (!request.getParameter("announce").isEmpty())
        return postNotice(request);
    return QByteArray();
}

void setNotices(tarnvik::Template& t, qint64 nowMs)
{
    const QList<Announcement> notices = JudgeDatabase::instance().loadAnnouncements(noticesShown);
    t.setVariable("NoticeId", QString::number(notices.isEmpty() ? 0 : notices.first().id));
    t.setCondition("HasNotices", !notices.isEmpty());
    t.loop("notice", notices.size());
    for (int k = 0; k < notices.size(); ++k) {
        const QString item = QStringLiteral("notice%1.").arg(k);
        const QDateTime posted = QDateTime::fromString(notices.at(k).posted, Qt::ISODate);
        t.setVariable(item + "time", panelTime(posted.toLocalTime(), nowMs));
        QByteArray text = notices.at(k).message.toUtf8();
        htmlEscape(text);
        t.setVariable(item + "text", PageContext::visitorText(textFromBytes(text)));
    }
}

void setMatchPlan(tarnvik::Template& t, const MatchPlan& plan, bool frozen, qint64 nowMs)
{
    t.setVariable("ServerNow", QString::number(nowMs));
    t.setVariable("EndMs", plan.endMs > 0 ? QString::number(plan.endMs) : QString());
    t.setVariable("StartTime", localText(plan.startMs, nowMs));
    t.setVariable("EndTime", localText(plan.endMs, nowMs));
    t.setVariable("FreezeTime", localText(plan.freezeMs, nowMs));
    t.setCondition("HasEnd", plan.endMs > 0);
    t.setCondition("IsMatchOver", !plan.running && plan.startMs > 0);
    t.setCondition("HasFreeze", plan.freezeMs > 0 && !plan.freezeLifted);
    t.setCondition("IsFrozen", frozen);
}

} // namespace

LeftController::LeftController(QObject* parent)
    : tarnvik::HttpRequestHandler(parent)
{
}

void LeftController::service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    const bool posted = request.getMethod() == "POST";
    const bool matchControl = !request.getParameter("endmatch").isEmpty()
                              || !request.getParameter("startmatch").isEmpty();
    // The panel itself is a GET; the match controls are posted only, so an
    // image or a link in a statement can never start or end the match.
    if (matchControl && PageContext::refuseUnlessPosted(request, response))
        return;
    PageContext page(request, response);
    const bool admin = page.isAdmin();
    if (admin && posted) {
        if (PageContext::refuseFromOtherSite(request, response))
            return;
        const QByteArray refused = control(request);
        // Post, then get: reloading the panel never repeats the request.
        page.redirect(refused.isEmpty() ? QByteArrayLiteral("/left")
                                        : QByteArrayLiteral("/left?refused=") + refused);
        return;
    }

    MatchClock& clock = MatchClock::instance();
    const MatchPlan plan = clock.plan();
    tarnvik::Template t = page.loadTemplate(QStringLiteral("left"));
    t.setVariable("UserName", admin ? page.text(PageText::Administrator) : page.userName());
    t.setVariable("DurationSeconds", matchStartTime.load());
    t.setCondition("IsLogin", page.isLoggedIn());
    t.setCondition("IsMatchStart", plan.running);
    t.setCondition("IsAdmin", admin);
    const qint64 now = clock.now();
    setMatchPlan(t, plan, clock.scoreboardFrozen(), now);
    const QString message =
        admin ? controlMessage(request.getParameter("refused"), page) : QString();
    t.setCondition("HasControlMsg", !message.isEmpty());
    t.setVariable("ControlMsg", message);
    setNotices(t, now);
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
