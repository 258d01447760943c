#ifndef HTTPSERVER_HTTPSESSIONSTORE_H
#define HTTPSERVER_HTTPSESSIONSTORE_H

#include "clock.h"
#include "httpsession.h"

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QTimer>

QT_BEGIN_NAMESPACE
class QSettings;
QT_END_NAMESPACE

namespace tarnvik {

class HttpRequest;
class HttpResponse;

// All live sessions of the server, kept in memory and tied to browsers by a
// cookie.
//
// Sessions are handed out by the session cookie of a request, created on
// demand, and their cookie is renewed on every use. A sweep every minute, on
// the thread that owns the store, removes sessions idle for longer than
// "expirationTime" milliseconds.
//
// The store holds at most "maxSessions" sessions: every request without a
// cookie may make one, so beyond the cap the oldest sessions that hold no
// values (a visitor who only looked, not a login) are dropped first, and
// sessions with values only when no empty one is left.
//
// Settings (group "sessions"): "cookieName" (sessionid), "expirationTime"
// (3600000), "maxSessions" (10000), "cookiePath", "cookieComment",
// "cookieDomain" (all empty). The cookie attributes are read again whenever
// a cookie is written. The cookie is marked Secure when the request came
// over TLS (see HttpRequest::isSecure).
//
// The store's mutex is held while sessionDeleted() is emitted, so a receiver
// connected directly must not call back into the store.
class HttpSessionStore : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(HttpSessionStore)

public:
    // The settings object stays owned by the caller and must outlive the store.
    explicit HttpSessionStore(const QSettings* settings, QObject* parent = nullptr);
    ~HttpSessionStore() override;

    // Id of the session this request belongs to, or empty if it has none.
    QByteArray getSessionId(HttpRequest& request, HttpResponse& response);

    // The request's session, refreshed; a new one if it has none and
    // allowCreate is set; otherwise a null session.
    HttpSession getSession(HttpRequest& request, HttpResponse& response, bool allowCreate = true);

    // The session with this id, refreshed; a null session if there is none.
    HttpSession getSession(const QByteArray& id);

    void removeSession(const HttpSession& session);

    // The session under a new id, with a copy of its values; the old id
    // stops working at once. For a change of privilege - logging in or out
    // - so an id someone planted or saw before is worth nothing after it.
    // A null session gets a new, empty one.
    HttpSession renewSession(const HttpSession& session, HttpRequest& request,
                             HttpResponse& response);

    // Replaces the clock that the expiry sweep compares last-access times
    // with. Meant for tests.
    void setClock(const Clock& clock);

signals:
    void sessionDeleted(const QByteArray& sessionId);

private slots:
    void sessionTimerEvent();

private:
    void setSessionCookie(HttpRequest& request, HttpResponse& response,
                          const QByteArray& sessionId);
    // Inserts a new session, making room first; the store's mutex is held.
    HttpSession insertNewSession();
    void dropOldestSessions();

    QMap<QByteArray, HttpSession> sessions;
    const QSettings* settings;
    QTimer cleanupTimer;
    QByteArray cookieName;
    int expirationTime;
    int maxSessions;
    Clock clock;
    QMutex mutex;
    // One settings object is not safe to read from several threads at once;
    // this lock serialises the cookie-attribute reads of the page threads.
    QMutex settingsMutex;
};

} // namespace tarnvik

#endif // HTTPSERVER_HTTPSESSIONSTORE_H
