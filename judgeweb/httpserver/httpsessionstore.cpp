#include "httpsessionstore.h"

#include "httpcookie.h"
#include "httprequest.h"
#include "httpresponse.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QSettings>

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
            setSessionCookie(response, id);
            session.setLastAccess();
            return session;
        }
    }
    if (!allowCreate)
        return HttpSession();
    HttpSession session(true);
    sessions.insert(session.getId(), session);
    setSessionCookie(response, session.getId());
    return session;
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

void HttpSessionStore::setSessionCookie(HttpResponse& response, const QByteArray& sessionId)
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
    // it would hand the login to anyone able to inject a script.
    response.setCookie(HttpCookie(name, sessionId, expirationTime / 1000, path, comment, domain,
                                  false, true, "Lax"));
}

} // namespace tarnvik
