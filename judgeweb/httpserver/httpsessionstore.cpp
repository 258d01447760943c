#include "httpsessionstore.h"

#include "httpcookie.h"
#include "httprequest.h"
#include "httpresponse.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QSettings>

#include <algorithm>
#include <utility>
#include <vector>

namespace tarnvik {

namespace {

const int sweepIntervalMs = 60000;

} // namespace

HttpSessionStore::HttpSessionStore(const QSettings* settings, QObject* parent)
    : QObject(parent),
      settings(settings),
      cleanupTimer(this),
      clock(systemClock())
{
    connect(&cleanupTimer, &QTimer::timeout, this, &HttpSessionStore::sessionTimerEvent);
    cleanupTimer.start(sweepIntervalMs);
    cookieName = settings->value("cookieName", "sessionid").toByteArray();
    expirationTime = settings->value("expirationTime", 3600000).toInt();
    maxSessions = qMax(1, settings->value("maxSessions", 10000).toInt());
}

HttpSessionStore::~HttpSessionStore()
{
    cleanupTimer.stop();
}

QByteArray HttpSessionStore::getSessionId(HttpRequest& request, HttpResponse& response)
{
    QMutexLocker locker(&mutex);
    // A cookie set earlier while serving this same request names the session
    // that the browser will present from now on, so it wins.
    QByteArray id = response.getCookies().value(cookieName).getValue();
    if (id.isEmpty())
        id = request.getCookie(cookieName);
    // Stale, expired or forged ids are treated as no cookie at all.
    if (!id.isEmpty() && !sessions.contains(id))
        id.clear();
    return id;
}

HttpSession HttpSessionStore::getSession(HttpRequest& request, HttpResponse& response,
                                         bool allowCreate)
{
    const QByteArray id = getSessionId(request, response);
    QMutexLocker locker(&mutex);
    if (!id.isEmpty()) {
        const auto found = sessions.constFind(id);
        if (found != sessions.constEnd()) {
            HttpSession session = found.value();
            // Cookie and last access are written without the store's lock:
            // session locks are never taken before the store's mutex.
            locker.unlock();
            setSessionCookie(request, response, id);
            session.setLastAccess();
            return session;
        }
    }
    if (!allowCreate)
        return HttpSession();
    const HttpSession session = insertNewSession();
    setSessionCookie(request, response, session.getId());
    return session;
}

HttpSession HttpSessionStore::insertNewSession()
{
    if (sessions.size() >= maxSessions)
        dropOldestSessions();
    HttpSession session(true);
    sessions.insert(session.getId(), session);
    return session;
}

void HttpSessionStore::dropOldestSessions()
{
    // A tenth of the cap goes at once, so the walk over every session is
    // paid once per many new ones; the empty ones first, oldest first.
    std::vector<std::pair<std::pair<bool, qint64>, QByteArray>> order;
    order.reserve(size_t(sessions.size()));
    for (auto it = sessions.cbegin(); it != sessions.cend(); ++it) {
        const bool holdsValues = !it.value().getAll().isEmpty();
        order.push_back({{holdsValues, it.value().getLastAccess()}, it.key()});
    }
    const size_t keep = size_t(qMax(0, maxSessions - maxSessions / 10 - 1));
    if (order.size() <= keep)
        return;
    const size_t drop = order.size() - keep;
    std::nth_element(order.begin(), order.begin() + long(drop - 1), order.end());
    for (size_t i = 0; i < drop; ++i) {
        emit sessionDeleted(order[i].second);
        sessions.remove(order[i].second);
    }
}

HttpSession HttpSessionStore::renewSession(const HttpSession& session, HttpRequest& request,
                                           HttpResponse& response)
{
    const QMap<QByteArray, QVariant> values = session.getAll();
    HttpSession renewed;
    {
        QMutexLocker locker(&mutex);
        const QByteArray oldId = session.getId();
        if (sessions.contains(oldId)) {
            emit sessionDeleted(oldId);
            sessions.remove(oldId);
        }
        renewed = insertNewSession();
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        renewed.set(it.key(), it.value());
    setSessionCookie(request, response, renewed.getId());
    return renewed;
}

HttpSession HttpSessionStore::getSession(const QByteArray& id)
{
    HttpSession session;
    {
        QMutexLocker locker(&mutex);
        session = sessions.value(id);
    }
    session.setLastAccess();
    return session;
}

void HttpSessionStore::removeSession(const HttpSession& session)
{
    const QByteArray id = session.getId();
    QMutexLocker locker(&mutex);
    // A null or already expired session has nothing left to delete; telling
    // the receivers about it again would report one deletion twice.
    if (!sessions.contains(id))
        return;
    emit sessionDeleted(id);
    sessions.remove(id);
}

void HttpSessionStore::setClock(const Clock& newClock)
{
    QMutexLocker locker(&mutex);
    clock = newClock;
}

void HttpSessionStore::sessionTimerEvent()
{
    QMutexLocker locker(&mutex);
    const qint64 now = clock();
    auto it = sessions.begin();
    while (it != sessions.end()) {
        const qint64 lastAccess = it.value().getLastAccess();
        if (now - lastAccess > expirationTime) {
            emit sessionDeleted(it.key());
            it = sessions.erase(it);
        } else {
            ++it;
        }
    }
}

void HttpSessionStore::setSessionCookie(HttpRequest& request, HttpResponse& response,
                                        const QByteArray& sessionId)
{
    QByteArray name;
    QByteArray path;
    QByteArray comment;
    QByteArray domain;
    {
        QMutexLocker locker(&settingsMutex);
        name = settings->value("cookieName", "sessionid").toByteArray();
        path = settings->value("cookiePath").toByteArray();
        comment = settings->value("cookieComment").toByteArray();
        domain = settings->value("cookieDomain").toByteArray();
    }
    // HttpOnly: no page script needs the session id, and one that could read
    // it would hand the login to anyone able to inject a script. Secure over
    // TLS: the browser must never send the id in clear text.
    response.setCookie(HttpCookie(name, sessionId, expirationTime / 1000, path, comment, domain,
                                  request.isSecure(), true, "Lax"));
}

} // namespace tarnvik
