#include "livecontroller.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "httprequest.h"
#include "httpresponse.h"
#include "judgedatabase.h"
#include "judgestate.h"
#include "matchclock.h"
#include "pagecontext.h"
#include "pagehelpers.h"
#include "resultcode.h"
#include "statuscells.h"
#include "statuslist.h"
#include "verdictpolicy.h"

namespace {

constexpr int mostIds = 100;

QList<int> requestedIds(const QByteArray& text)
{
    QList<int> ids;
    for (const QByteArray& part : text.split(',')) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok && id > 0 && ids.size() < mostIds)
            ids.append(id);
    }
    return ids;
}

// The newest submissions of the visitor's filter above "since" (the
// newest the open first page shows, 0 for none), newest first: taken from the first page of
// the status list that every viewer shares, so new rows cost no query of
// their own. A withheld list shows the visitor's own submissions only.
QList<StatusEntry> freshEntries(tarnvik::HttpRequest& request, const PageContext& page,
                                const VerdictPolicy& policy)
{
    QList<StatusEntry> fresh;
    bool first = false;
    const int since = request.getParameter("since").toInt(&first);
    // The list of one match ("match=N") takes no new rows.
    if (!first || since < 0 || !request.getParameter("match").isEmpty())
        return fresh;
    StatusListFilter filter = StatusListFilter::of(
        request.getParameter("id"), request.getParameter("p"), request.getParameter("res"));
    if (policy.listWithheld()) {
        if (!page.isLoggedIn())
            return fresh;
        filter = StatusListFilter{page.userNameBytes(), {}, {}};
    }
    const QList<QByteArray> rows = sharedFirstPage(filter);
    for (int base = 0; base + StatusRow::ColumnCount <= rows.size();
         base += StatusRow::ColumnCount) {
        const StatusEntry entry = StatusEntry::fromRow(rows, base);
        if (entry.id <= since)
            break;
        fresh.append(entry);
    }
    return fresh;
}

// The named rows (their verdicts) and the new ones (every cell), with one
// look-up of the states and queue places for both.
void addRows(QJsonObject& body, const QList<int>& ids, const QList<StatusEntry>& fresh,
             const VerdictPolicy& policy, PageLanguage language)
{
    QList<int> lookedUp = ids;
    for (const StatusEntry& entry : fresh) {
        if (entry.result == ResultCode::Waiting)
            lookedUp.append(entry.id);
    }
    QHash<int, int> queue;
    QJsonArray rows;
    for (const SubmissionState& s : JudgeDatabase::instance().loadSubmissionStates(lookedUp)) {
        queue.insert(s.id, s.queuePosition);
        // A withheld list shows the visitor's own submissions only.
        if (!ids.contains(s.id) || (policy.listWithheld() && !policy.isOwn(s.user)))
            continue;
        rows.append(statusCells(StatusEntry::fromState(s), policy, language).verdictJson());
    }
    QJsonArray newRows;
    for (StatusEntry entry : fresh) {
        entry.queuePosition = queue.value(entry.id);
        newRows.append(statusCells(entry, policy, language).rowJson());
    }
    body.insert(QStringLiteral("rows"), rows);
    body.insert(QStringLiteral("fresh"), newRows);
}

QJsonObject matchObject()
{
    MatchClock& clock = MatchClock::instance();
    const MatchPlan plan = clock.plan();
    QJsonObject match;
    match.insert(QStringLiteral("running"), plan.running);
    match.insert(QStringLiteral("start"), double(plan.startMs));
    match.insert(QStringLiteral("end"), double(plan.endMs));
    match.insert(QStringLiteral("frozen"), clock.scoreboardFrozen());
    return match;
}

QByteArray liveBody(tarnvik::HttpRequest& request, const PageContext& page)
{
    const VerdictPolicy policy(page.isAdmin(), page.userNameBytes());
    // The texts of the status list this answer updates, in its language.
    const PageLanguage language = page.language(QStringLiteral("status"));
    const JudgeState judge = JudgeState::read(MatchClock::instance().now());
    QJsonObject judgeObject;
    judgeObject.insert(QStringLiteral("state"), judge.name());
    judgeObject.insert(QStringLiteral("text"), judge.text(language));
    judgeObject.insert(QStringLiteral("waiting"), judge.waiting);

    QJsonObject body;
    body.insert(QStringLiteral("judge"), judgeObject);
    body.insert(QStringLiteral("match"), matchObject());
    body.insert(QStringLiteral("notice"), judge.newestNotice);
    addRows(body, requestedIds(request.getParameter("ids")), freshEntries(request, page, policy),
            policy, language);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

} // namespace

LiveController::LiveController(QObject* parent)
    : tarnvik::HttpRequestHandler(parent)
{
}

void LiveController::service(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    // Polling never creates a session; the login only decides what is seen.
    PageContext page(request, response, PageContext::ExistingSession, PageContext::NoContentType);
    const QByteArray body = liveBody(request, page);
    const QByteArray tag =
        '"' + QCryptographicHash::hash(body, QCryptographicHash::Sha1).toHex().left(20) + '"';
    // What a visitor sees depends on the login: no shared cache may keep it.
    response.setHeader("Cache-Control", "private, max-age=2");
    response.setHeader("Vary", "Cookie, Accept-Language");
    response.setHeader("ETag", tag);
    // Polls come every few seconds: a kept-alive connection would hold a
    // connection thread for each viewer between them.
    response.setHeader("Connection", "close");
    if (request.getHeader("If-None-Match") == tag) {
        response.setStatus(304, "Not Modified");
        response.write(QByteArray(), true);
        return;
    }
    response.setHeader("Content-Type", "application/json; charset=UTF-8");
    response.write(body, true);
}
