#ifndef HTTPSERVER_HTTPCOOKIE_H
#define HTTPSERVER_HTTPCOOKIE_H

#include <QByteArray>
#include <QList>

namespace tarnvik {

// A cookie as sent in a "Set-Cookie" header. Plain value type.
class HttpCookie
{
public:
    HttpCookie();
    HttpCookie(const QByteArray& name, const QByteArray& value, int maxAge,
               const QByteArray& path = QByteArray(), const QByteArray& comment = QByteArray(),
               const QByteArray& domain = QByteArray(), bool secure = false, bool httpOnly = false,
               const QByteArray& sameSite = QByteArray());
    // Parses a "Set-Cookie" style text ("name=value; Path=/; ...").
    explicit HttpCookie(const QByteArray& source);

    // The value of a "Set-Cookie" header for this cookie.
    QByteArray toByteArray() const;

    void setValue(const QByteArray& value);
    void setComment(const QByteArray& comment);
    void setDomain(const QByteArray& domain);
    void setMaxAge(int maxAge);
    void setPath(const QByteArray& path);
    void setSecure(bool secure);
    void setHttpOnly(bool httpOnly);
    void setSameSite(const QByteArray& sameSite);

    QByteArray getName() const;
    QByteArray getValue() const;
    QByteArray getComment() const;
    QByteArray getDomain() const;
    int getMaxAge() const;
    QByteArray getPath() const;
    bool getSecure() const;
    bool getHttpOnly() const;
    QByteArray getSameSite() const;
    int getVersion() const;

    // Splits at ";" outside double quotes; quotes are dropped, parts trimmed,
    // empty parts left out. A comma is an ordinary character.
    static QList<QByteArray> splitCSV(const QByteArray& source);

private:
    void applyAttribute(const QByteArray& name, const QByteArray& value);

    QByteArray name;
    QByteArray value;
    QByteArray comment;
    QByteArray domain;
    int maxAge = 0;
    QByteArray path;
    bool secure = false;
    bool httpOnly = false;
    QByteArray sameSite;
    int version = 1;
};

} // namespace tarnvik

#endif // HTTPSERVER_HTTPCOOKIE_H
