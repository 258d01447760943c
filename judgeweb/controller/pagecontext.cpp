#include "pagecontext.h"

#include <QHostAddress>
#include <QTime>

#include "global.h"
#include "httprequest.h"
#include "httpresponse.h"
#include "httpsessionstore.h"
#include "pagehelpers.h"
#include "templatecache.h"

namespace {

// The session values of a login; no page reads "logintime".
const QByteArray userNameKey = QByteArrayLiteral("username");
const QByteArray loginTimeKey = QByteArrayLiteral("logintime");

tarnvik::HttpSession sessionFor(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response,
                                PageContext::SessionUse use)
{
    if (use == PageContext::NoSession)
        return tarnvik::HttpSession();
    return sessionStore->getSession(request, response, use == PageContext::CreateSession);
}

} // namespace

PageContext::PageContext(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response,
                         SessionUse sessionUse, ContentType contentType)
    : m_request(request),
      m_response(response),
      m_session(sessionFor(request, response, sessionUse)),
      m_userBytes(m_session.get(userNameKey).toByteArray()),
      m_languages(QString::fromLatin1(request.getHeader("Accept-Language")))
{
    if (contentType == HtmlContent)
        m_response.setHeader("Content-Type", "text/html; charset=UTF-8");
}

QString PageContext::userName() const
{
    return textFromBytes(m_userBytes);
}

bool PageContext::isAdmin() const
{
    return isAdministrator(m_userBytes);
}

QString PageContext::clientAddress() const
{
    return storedAddress(m_request.getPeerAddress());
}

bool PageContext::sessionHasLogin() const
{
    return m_session.contains(userNameKey);
}

void PageContext::logIn(const QByteArray& userName)
{
    m_session.set(userNameKey, userName);
    m_session.set(loginTimeKey, QTime::currentTime());
    m_userBytes = userName;
}

void PageContext::logOut()
{
    if (m_session.contains(userNameKey))
        m_session.remove(userNameKey);
    if (m_session.contains(loginTimeKey))
        m_session.remove(loginTimeKey);
    m_userBytes.clear();
}

tarnvik::Template PageContext::loadTemplate(const QString& name) const
{
    return templateCache->getTemplate(name, m_languages);
}

void PageContext::writePage(const QString& page)
{
    m_response.write(page.toUtf8(), true);
}

void PageContext::redirect(const QByteArray& url)
{
    m_response.redirect(url);
}

QString PageContext::storedAddress(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4).toString();
    return address.toString();
}
