/*
 * Builds cookies from their fields, or by parsing a Set-Cookie style text, and writes them back as
 * a header value. The parsing constructor splits the text with splitCSV and passes each part to
 * applyAttribute. There, the first part that is not a known attribute becomes the cookie's name
 * and value. toByteArray writes name=value followed only by the attributes that are set.
 */
#include "httpcookie.h"

#include <QtGlobal>

namespace tarnvik {

HttpCookie::HttpCookie() = default;

HttpCookie::HttpCookie(const QByteArray& name, const QByteArray& value, int maxAge,
                       const QByteArray& path, const QByteArray& comment, const QByteArray& domain,
                       bool secure, bool httpOnly, const QByteArray& sameSite)
    : name(name),
      value(value),
      comment(comment),
      domain(domain),
      maxAge(maxAge),
      path(path),
      secure(secure),
      httpOnly(httpOnly),
      sameSite(sameSite)
{
}

HttpCookie::HttpCookie(const QByteArray& source)
{
    // A part without "=" is an attribute with empty text, which is how Secure and HttpOnly are
    // recognised; "id=7; Path=/; Secure" gives name id, value 7, path / and secure true.
    for (const QByteArray& part : splitCSV(source)) {
        const int equals = part.indexOf('=');
        if (equals >= 0)
            applyAttribute(part.left(equals).trimmed(), part.mid(equals + 1).trimmed());
        else
            applyAttribute(part.trimmed(), QByteArray());
    }
}

void HttpCookie::applyAttribute(const QByteArray& attribute, const QByteArray& text)
{
    // Attribute names match case-sensitively, so "path=/" is not read as Path; once a name is set,
    // it is warned about and dropped.
    if (attribute == "Comment") {
        comment = text;
    } else if (attribute == "Domain") {
        domain = text;
    } else if (attribute == "Max-Age") {
        // toInt gives 0 for text that is not a number, and 0 means no Max-Age in toByteArray.
        maxAge = text.toInt();
    } else if (attribute == "Path") {
        path = text;
    } else if (attribute == "Secure") {
        secure = true;
    } else if (attribute == "HttpOnly") {
        httpOnly = true;
    } else if (attribute == "SameSite") {
        sameSite = text;
    } else if (attribute == "Version") {
        version = text.toInt();
    } else if (name.isEmpty()) {
        name = attribute;
        value = text;
    } else {
        qWarning("HttpCookie: Ignoring unknown %s=%s", attribute.constData(), text.constData());
    }
}

QByteArray HttpCookie::toByteArray() const
{
    QByteArray buffer(name);
    buffer.append('=').append(value);
    if (!comment.isEmpty())
        buffer.append("; Comment=").append(comment);
    if (!domain.isEmpty())
        buffer.append("; Domain=").append(domain);
    // Max-Age 0 counts as unset and is left out; a negative value is written as it is.
    if (maxAge != 0)
        buffer.append("; Max-Age=").append(QByteArray::number(maxAge));
    if (!path.isEmpty())
        buffer.append("; Path=").append(path);
    if (secure)
        buffer.append("; Secure");
    if (httpOnly)
        buffer.append("; HttpOnly");
    if (!sameSite.isEmpty())
        buffer.append("; SameSite=").append(sameSite);
    // Version is written every time, 1 unless a parsed Version set it.
    buffer.append("; Version=").append(QByteArray::number(version));
    return buffer;
}

void HttpCookie::setValue(const QByteArray& value)
{
    this->value = value;
}
void HttpCookie::setComment(const QByteArray& comment)
{
    this->comment = comment;
}
void HttpCookie::setDomain(const QByteArray& domain)
{
    this->domain = domain;
}
void HttpCookie::setMaxAge(int maxAge)
{
    this->maxAge = maxAge;
}
void HttpCookie::setPath(const QByteArray& path)
{
    this->path = path;
}
void HttpCookie::setSecure(bool secure)
{
    this->secure = secure;
}
void HttpCookie::setHttpOnly(bool httpOnly)
{
    this->httpOnly = httpOnly;
}
void HttpCookie::setSameSite(const QByteArray& sameSite)
{
    this->sameSite = sameSite;
}

QByteArray HttpCookie::getName() const
{
    return name;
}
QByteArray HttpCookie::getValue() const
{
    return value;
}
QByteArray HttpCookie::getComment() const
{
    return comment;
}
QByteArray HttpCookie::getDomain() const
{
    return domain;
}
int HttpCookie::getMaxAge() const
{
    return maxAge;
}
QByteArray HttpCookie::getPath() const
{
    return path;
}
bool HttpCookie::getSecure() const
{
    return secure;
}
bool HttpCookie::getHttpOnly() const
{
    return httpOnly;
}
QByteArray HttpCookie::getSameSite() const
{
    return sameSite;
}
int HttpCookie::getVersion() const
{
    return version;
}

QList<QByteArray> HttpCookie::splitCSV(const QByteArray& source)
{
    QList<QByteArray> parts;
    QByteArray current;
    bool inQuotes = false;
    // Trims and skips empty parts, so ";;" or a trailing ";" adds nothing.
    const auto finishPart = [&parts, &current]() {
        const QByteArray trimmed = current.trimmed();
        if (!trimmed.isEmpty())
            parts.append(trimmed);
        current.clear();
    };
    for (const char c : source) {
        // A quote only toggles the state and is not copied, so a="x;y"; b splits into a=x;y and b.
        if (c == '"')
            inQuotes = !inQuotes;
        else if (c == ';' && !inQuotes)
            finishPart();
        else
            current.append(c);
    }
    // The last part has no ";" after it; with an unclosed quote everything after the quote lands
    // in this one part.
    finishPart();
    return parts;
}

} // namespace tarnvik
