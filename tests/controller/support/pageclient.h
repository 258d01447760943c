#ifndef TESTS_CONTROLLER_PAGECLIENT_H
#define TESTS_CONTROLLER_PAGECLIENT_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>

#include "pagevalues.h"

// One complete HTTP response as the browser sees it.
struct PageReply
{
    bool complete = false;
    int status = 0;
    QByteArray reason;
    QList<QPair<QByteArray, QByteArray>> headers; // names lower-cased
    QByteArray body;

    QByteArray header(const QByteArray& name) const;
    QList<QByteArray> headerValues(const QByteArray& name) const;
    // Value of the named cookie in this reply's Set-Cookie headers.
    QByteArray cookie(const QByteArray& name) const;
    PageValues values() const;
};

// A browser stand-in: sends real requests to the server on 127.0.0.1 and
// keeps the cookies it is given.
class PageClient
{
public:
    explicit PageClient(quint16 port);

    PageReply get(const QByteArray& target,
                  const QList<QPair<QByteArray, QByteArray>>& extraHeaders = {});
    PageReply post(const QByteArray& target, const QByteArray& formBody,
                   const QList<QPair<QByteArray, QByteArray>>& extraHeaders = {});
    // Posts a form as a browser does and follows the answer's redirect
    // (303) with a GET, as the browser would; other answers as they are.
    PageReply postForm(const QByteArray& target, const QByteArray& formBody);
    // Sends a request line and headers written by the caller.
    PageReply raw(const QByteArray& requestHead, const QByteArray& body = QByteArray());

    bool login(const QByteArray& user, const QByteArray& password);
    void forgetCookies() { m_cookies.clear(); }
    QByteArray cookieValue(const QByteArray& name) const { return m_cookies.value(name); }
    void setCookie(const QByteArray& name, const QByteArray& value) { m_cookies[name] = value; }
    // The "Host" header of every request; "127.0.0.1" unless set.
    void setHost(const QByteArray& host) { m_host = host; }
    QByteArray host() const { return m_host; }

private:
    PageReply send(const QByteArray& method, const QByteArray& target, const QByteArray& body,
                   const QList<QPair<QByteArray, QByteArray>>& extraHeaders);
    QByteArray cookieHeader() const;
    void keepCookies(const PageReply& reply);

    quint16 m_port;
    QByteArray m_host = "127.0.0.1";
    QMap<QByteArray, QByteArray> m_cookies;
};

// Percent-encodes a form value.
QByteArray formValue(const QByteArray& text);

#endif // TESTS_CONTROLLER_PAGECLIENT_H
