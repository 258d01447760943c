/*
 * Carries one request through a page. The constructor looks up the session or skips it, as the
 * page asks, and copies the logged-in name out of it; every later login check reads that copy.
 * logIn and logOut swap in a renewed session before they touch the login values. endLoginIfRevoked
 * compares the stamp saved at login with the account's current state. loadTemplate records the
 * language of the template it found, and language, text and refuse reuse it, so text the server
 * writes follows the page's language.
 */
#include "pagecontext.h"

#include <QHostAddress>
#include <QStringList>
#include <QTime>

#include "global.h"
#include "httprequest.h"
#include "httprequestsource.h"
#include "httpresponse.h"
#include "httpsessionstore.h"
#include "judgedatabase.h"
#include "pagehelpers.h"
#include "templatecache.h"

namespace {

// The session values of a login; no page reads "logintime".
const QByteArray userNameKey = QByteArrayLiteral("username");
const QByteArray loginTimeKey = QByteArrayLiteral("logintime");
// The account's stamp ("users.stamp") when this session logged in.
const QByteArray stampKey = QByteArrayLiteral("accountstamp");

// NoSession returns a null session without asking the store. Otherwise the store may create a
// session only for CreateSession, so an ExistingSession visitor without a cookie stays
// sessionless.
tarnvik::HttpSession sessionFor(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response,
                                PageContext::SessionUse use)
{
    if (use == PageContext::NoSession)
        return tarnvik::HttpSession();
    return sessionStore->getSession(request, response, use == PageContext::CreateSession);
}

} // namespace

// m_userBytes reads m_session, so m_session must be built first. The header declares the members
// in this order, which makes the initialisers run in this order.
PageContext::PageContext(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response,
                         SessionUse sessionUse, ContentType contentType)
    : m_request(request),
      m_response(response),
      m_session(sessionFor(request, response, sessionUse)),
      m_userBytes(m_session.get(userNameKey).toByteArray()),
      m_languages(QString::fromLatin1(request.getHeader("Accept-Language")))
{
    // With NoContentType the header stays unset, for redirects and for refuse, which sets it
    // itself.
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
    return storedAddress(m_request.getClientAddress());
}

bool PageContext::sessionHasLogin() const
{
    return m_session.contains(userNameKey);
}

void PageContext::logIn(const QByteArray& userName, qint64 accountStamp)
{
    // The session is renewed first, so the login values go into the new id and not the one the
    // browser held before.
    m_session = sessionStore->renewSession(m_session, m_request, m_response);
    m_session.set(userNameKey, userName);
    m_session.set(loginTimeKey, QTime::currentTime());
    m_session.set(stampKey, accountStamp);
    // Keeps the cached name in step with the session, so isLoggedIn and isAdmin see the login
    // within this same request.
    m_userBytes = userName;
}

qint64 PageContext::sessionStamp() const
{
    return m_session.get(stampKey).toLongLong();
}

bool PageContext::endLoginIfRevoked()
{
    if (!sessionHasLogin())
        return false;
    const JudgeDatabase::AccountState account = JudgeDatabase::instance().accountState(m_userBytes);
    // When known is false the database gave no answer, and the login stands. Otherwise an account
    // that exists and is not disabled but rejects the saved stamp is logged as "changed".
    if (!account.known || account.admits(sessionStamp()))
        return false;
    qInfo("Session of \"%s\" ended: the account was %s", userName().toUtf8().constData(),
          !account.exists    ? "removed"
          : account.disabled ? "disabled"
                             : "changed");
    logOut();
    return true;
}

void PageContext::logOut()
{
    // A visitor without a session has nothing to end and gets no new one.
    if (!m_session.isNull()) {
        m_session = sessionStore->renewSession(m_session, m_request, m_response);
        m_session.remove(userNameKey);
        m_session.remove(loginTimeKey);
        m_session.remove(stampKey);
    }
    // This is cleared even without a session, so the rest of the request treats the visitor as
    // anonymous.
    m_userBytes.clear();
}

tarnvik::Template PageContext::loadTemplate(const QString& name) const
{
    tarnvik::Template page = templateCache->getTemplate(name, m_languages);
    // A const method writes the mutable m_language. Each load overwrites it, so language() reports
    // the template loaded most recently.
    m_language = languageOfTemplate(page.getSourceName());
    return page;
}

PageLanguage PageContext::language(const QString& templateName) const
{
    if (!m_language)
        loadTemplate(templateName);
    return *m_language;
}

void PageContext::writePage(const QString& page)
{
    m_response.write(page.toUtf8(), true);
}

void PageContext::redirect(const QByteArray& url)
{
    m_response.redirect(url);
}

void PageContext::refuse(int status, const QByteArray& reason, PageText titleText,
                         PageText messageText, const QStringList& values)
{
    m_response.setStatus(status, reason);
    // Set here because the contexts built by the static refusals use NoContentType.
    m_response.setHeader("Content-Type", "text/html; charset=UTF-8");
    tarnvik::Template t = loadTemplate(QStringLiteral("refused"));
    const QString title = text(titleText);
    QString message = text(messageText);
    // Each arg fills the lowest-numbered marker still left. For example, "%1 of %2" with values
    // {"a", "b"} becomes "a of b".
    for (const QString& value : values)
        message = message.arg(value);
    if (t.isEmpty()) {
        // A template folder from before this page existed: say it plainly.
        writePage(QStringLiteral("<!DOCTYPE html><meta charset=\"utf-8\"><title>%1</title>"
                                 "<h1>%1</h1><p>%2</p>")
                      .arg(title, message));
        return;
    }
    t.setVariable(QStringLiteral("Title"), title);
    t.setVariable(QStringLiteral("Message"), message);
    writePage(t);
}

bool PageContext::refuseFromOtherSite(tarnvik::HttpRequest& request,
                                      tarnvik::HttpResponse& response)
{
    if (tarnvik::HttpRequestSource::isThisSite(request))
        return false;
    // The context exists only to write the refusal; NoSession means a refused request never
    // creates a session.
    PageContext page(request, response, NoSession, NoContentType);
    page.refuse(403, "Forbidden", PageText::RefusedTitle, PageText::CrossSiteMessage);
    return true;
}

bool PageContext::refuseUnlessPosted(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response)
{
    if (request.getMethod() == "POST")
        return false;
    response.setHeader("Allow", "POST");
    PageContext page(request, response, NoSession, NoContentType);
    page.refuse(405, "Method Not Allowed", PageText::RefusedTitle, PageText::PostOnlyMessage);
    return true;
}

QString PageContext::visitorText(const QString& text)
{
    QString safe = text;
    safe.replace(QLatin1Char('{'), QLatin1String("&#123;"));
    safe.replace(QLatin1Char('}'), QLatin1String("&#125;"));
    return safe;
}

QString PageContext::visitorHtml(const QString& text)
{
    // HTML escaping must come before the braces. In the other order, the "&" of "&#123;" would
    // become "&amp;#123;".
    return visitorText(text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;")));
}

QString PageContext::storedAddress(const QHostAddress& address)
{
    bool isV4 = false;
    // An IPv4 client on a dual-stack socket arrives as ::ffff:a.b.c.d; the conversion succeeds and
    // yields plain a.b.c.d.
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4).toString();
    return address.toString();
}
