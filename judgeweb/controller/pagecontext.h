#ifndef PAGECONTEXT_H
#define PAGECONTEXT_H

#include <QByteArray>
#include <QString>

#include "httpsession.h"
#include "template.h"

namespace tarnvik {
class HttpRequest;
class HttpResponse;
} // namespace tarnvik

// The conventions every judge page shares: the visitor's session (created
// on first visit), the logged-in name, the browser's language list and the
// administrator test. One object lives on the stack for one request.
class PageContext
{
public:
    PageContext(tarnvik::HttpRequest& request, tarnvik::HttpResponse& response);

    const QByteArray& userNameBytes() const { return m_userBytes; }
    QString userName() const;
    bool isLoggedIn() const { return !m_userBytes.isEmpty(); }
    bool isAdmin() const;

    void setHtmlContentType();
    tarnvik::Template loadTemplate(const QString& name) const;
    void writePage(const QString& page);

private:
    tarnvik::HttpResponse& m_response;
    tarnvik::HttpSession m_session;
    QByteArray m_userBytes;
    QString m_languages;
};

#endif // PAGECONTEXT_H
