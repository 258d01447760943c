#ifndef CONTROLLER_PAGECONTEXT_H
#define CONTROLLER_PAGECONTEXT_H

#include <QByteArray>
#include <QString>

#include "httpsession.h"
#include "pagetexts.h"
#include "template.h"

#include <optional>

class QHostAddress;

namespace tarnvik {
class HttpRequest;
class HttpResponse;
} // namespace tarnvik

// The one door between a page and the server: the visitor's session and
// login, the browser's language list, the page's template and its answer.
// Pages reach the session store and the template cache only through here.
// One object lives on the stack for one request; the constructor states
// how the page uses the session and whether it declares its content type.
class PageContext
{
public:
    enum SessionUse {
        CreateSession,   // the usual page: a first visit gets a session and its cookie
        ExistingSession, // the visitor's session if the browser has one; never a new one
        NoSession,       // the page does not touch sessions at all
    };
    enum ContentType {
        HtmlContent,   // "text/html; charset=UTF-8", set at once
        NoContentType, // redirects
    };

    PageContext(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response,
                SessionUse sessionUse = CreateSession, ContentType contentType = HtmlContent);

    // The visitor: the session's "username", empty when not logged in.
    const QByteArray& userNameBytes() const { return m_userBytes; }
    QString userName() const;
    bool isLoggedIn() const { return !m_userBytes.isEmpty(); }
    bool isAdmin() const;
    // The client's address as stored with a new user or submission (the
    // one a trusted reverse proxy names, else the connection's).
    QString clientAddress() const;

    // The login mark in the session. A session can hold a login even with
    // an empty name, so the login page asks for the mark itself.
    bool sessionHasLogin() const;
    // Both give the browser a new session id and end the old one at once,
    // so an id planted before the login, or seen while logged in, is
    // worthless afterwards. The login keeps the account's stamp
    // (JudgeDatabase::Login) to tell later whether judgectl ended it.
    void logIn(const QByteArray& userName, qint64 accountStamp);
    void logOut();
    // The account's stamp at this session's login.
    qint64 sessionStamp() const;
    // Ends the login when judgectl ended the account's sessions since
    // (disabled, removed, a new password): one query by the account's name
    // per request of a logged-in visitor. Returns true when it ended it. A
    // database that does not answer ends nothing here; the store of a
    // submission checks again.
    bool endLoginIfRevoked();

    // The answer.
    tarnvik::Template loadTemplate(const QString& name) const;
    // The language of the page's own texts: that of the template loaded
    // last (the browser's languages chose it), so what the server writes
    // into a page is in the page's language. Before any template, the one
    // the browser's languages choose for the given template's name.
    PageLanguage language(const QString& templateName = QStringLiteral("index")) const;
    QString text(PageText text) const { return pageText(text, language()); }
    void writePage(const QString& page);
    void redirect(const QByteArray& url);
    // The page "refused" (variables "Title" and "Message") with this status
    // instead of the page asked for, in the page's language; each of
    // values fills the next "%n" of the message.
    void refuse(int status, const QByteArray& reason, PageText title, PageText message,
                const QStringList& values = QStringList());

    // A request that would change something (log in or out, register,
    // submit, control the match) is refused unless it comes from a page of
    // this site, or from a tool (HttpRequestSource). Writes the refusal
    // (403) and returns true when it is refused; nothing else is touched.
    static bool refuseFromOtherSite(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response);

    // A request that would change something arrives by POST only: a link
    // or an image (a GET) must never log out, submit or end the match.
    // Writes 405 with "Allow: POST" and returns true for any other method.
    static bool refuseUnlessPosted(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response);

    // Text the visitor sent, ready to be placed into a template: "{" and
    // "}" become character references, so whatever is set after it can
    // never read it as a tag (the engine fills tags in values set before).
    static QString visitorText(const QString& text);
    // The same for text shown as text or inside a quoted attribute: "<",
    // ">", "&" and quotation marks become references as well.
    static QString visitorHtml(const QString& text);

    // An IPv4 client seen through a dual-stack socket is written in dotted
    // form; every other address as it is.
    static QString storedAddress(const QHostAddress& address);

private:
    tarnvik::HttpRequest& m_request;
    tarnvik::HttpResponse& m_response;
    tarnvik::HttpSession m_session;
    QByteArray m_userBytes;
    QString m_languages;
    mutable std::optional<PageLanguage> m_language;
};

#endif // CONTROLLER_PAGECONTEXT_H
