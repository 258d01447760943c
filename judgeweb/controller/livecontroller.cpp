#include "livecontroller.h"

#include <QCryptographicHash>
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

QJsonObject rowObject(const SubmissionState& s, VerdictView view)
{
    QJsonObject row;
    row.insert(QStringLiteral("id"), s.id);
    if (view == VerdictView::Shown) {
        const bool final = ResultCode::isFinal(s.result);
        row.insert(QStringLiteral("state"),
                   final ? QStringLiteral("final") : QStringLiteral("pending"));
        row.insert(QStringLiteral("result"), ResultCode::name(s.result));
        row.insert(QStringLiteral("color"), ResultCode::color(s.result));
        row.insert(QStringLiteral("queue"), queueText(s.queuePosition));
        row.insert(QStringLiteral("score"), final ? statusScoreText(s.score) : QString());
        row.insert(QStringLiteral("etime"), textFromBytes(s.time) + QStringLiteral(" ms"));
        row.insert(QStringLiteral("mem"), statusMemoryText(s.memory));
        return row;
    }
    // Nothing more is told until the match ends or the freeze is lifted.
    row.insert(QStringLiteral("state"), QStringLiteral("final"));
    row.insert(QStringLiteral("result"),
               view == VerdictView::Received ? QStringLiteral("已收到") : QStringLiteral("已封榜"));
    row.insert(QStringLiteral("color"), QStringLiteral("#909090"));
    return row;
}

QJsonArray rowsFor(const QList<int>& ids, const VerdictPolicy& policy)
{
    QJsonArray rows;
    for (const SubmissionState& s : JudgeDatabase::instance().loadSubmissionStates(ids)) {
        const VerdictView view = policy.viewOf(s.user, textFromBytes(s.submitTime));
        // A withheld list shows the visitor's own submissions only.
        if (policy.listWithheld() && !policy.isOwn(s.user))
            continue;
        rows.append(rowObject(s, view));
    }
    return rows;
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
    const JudgeState judge = JudgeState::read(MatchClock::instance().now());
    QJsonObject judgeObject;
    judgeObject.insert(QStringLiteral("state"), judge.name());
    judgeObject.insert(QStringLiteral("text"), judge.text());
    judgeObject.insert(QStringLiteral("waiting"), judge.waiting);

    const QList<Announcement> latest = JudgeDatabase::instance().loadAnnouncements(1);
    QJsonObject body;
    body.insert(QStringLiteral("judge"), judgeObject);
    body.insert(QStringLiteral("match"), matchObject());
    body.insert(QStringLiteral("notice"), latest.isEmpty() ? 0 : latest.first().id);
    body.insert(QStringLiteral("rows"), rowsFor(requestedIds(request.getParameter("ids")), policy));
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
    response.setHeader("Vary", "Cookie");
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
