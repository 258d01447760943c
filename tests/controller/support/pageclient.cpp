/*
 * Builds HTTP/1.1 requests for a test server on a loopback port, sends them through
 * RawClient::exchange and parses the reply bytes into a PageReply. get and post build the request
 * head in send, which passes it to raw, and postForm adds a GET of a 303's Location. Raw stores
 * the name=value pair of each Set-Cookie header in every reply, and send puts all stored cookies
 * into the next request's Cookie header, so a session cookie from a login travels with later
 * requests. parseReply lower-cases header names and either decodes a chunked body or cuts the body
 * to Content-Length, setting complete to false when bytes are missing.
 */
#include "pageclient.h"

#include "rawclient.h"

namespace {

// Timeout in milliseconds passed to every exchange: 30000 ms.
const int kTimeoutMs = 30000;

// Appends each chunk's data to body and returns true only on reaching the zero-size chunk. For
// example, "5\r\nhello\r\n0\r\n\r\n" appends "hello" and returns true. A missing line end, an
// unreadable size or a cut-off chunk returns false and keeps whatever was appended so far. Nothing
// after the zero-size line is read.
bool decodeChunked(const QByteArray& data, QByteArray& body)
{
    int pos = 0;
    for (;;) {
        const int lineEnd = data.indexOf("\r\n", pos);
        if (lineEnd < 0)
            return false;
        bool ok = false;
        // The size is read as hex, so "1a" is 26. Text after the digits, as in "5;x=y", makes
        // toInt fail and the decode return false.
        const int size = data.mid(pos, lineEnd - pos).trimmed().toInt(&ok, 16);
        if (!ok)
            return false;
        pos = lineEnd + 2;
        if (size == 0)
            return true;
        // Needs the chunk's data plus its closing CRLF. With pos 3 and size 5, data must hold at
        // least 10 bytes.
        if (data.size() < pos + size + 2)
            return false;
        body += data.mid(pos, size);
        pos += size + 2;
    }
}

// Returns a default reply (status 0, complete false) when no blank line ends the head or the
// status line has fewer than two words.
PageReply parseReply(const QByteArray& bytes)
{
    PageReply reply;
    const int headEnd = bytes.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return reply;
    // Splitting on '\n' leaves a '\r' at the end of each line, which the trimmed calls below
    // remove.
    const QList<QByteArray> lines = bytes.left(headEnd).split('\n');
    const QList<QByteArray> statusParts = lines.first().trimmed().split(' ');
    if (statusParts.size() < 2)
        return reply;
    reply.status = statusParts.at(1).toInt();
    const QByteArray statusLine = lines.first().trimmed();
    // The reason begins after the second space: "HTTP/1.1 303 See Other" gives "See Other". With
    // "HTTP/1.1 200" there is no second space, so the reason is empty.
    const int reasonStart = statusLine.indexOf(' ', statusLine.indexOf(' ') + 1);
    reply.reason = reasonStart < 0 ? QByteArray() : statusLine.mid(reasonStart + 1);
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        // Lines with no colon, or one at position 0, are skipped. Repeated names are all kept, in
        // order, for headerValues.
        if (colon > 0)
            reply.headers.append(
                {line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
    }
    const QByteArray rest = bytes.mid(headEnd + 4);
    // Chunked encoding is checked first, so a Content-Length in the same reply is ignored.
    if (reply.header("transfer-encoding").toLower() == "chunked") {
        reply.complete = decodeChunked(rest, reply.body);
    } else {
        bool ok = false;
        const int length = reply.header("content-length").toInt(&ok);
        // Without a readable Content-Length, all remaining bytes are the body and complete is
        // true. With Content-Length 10 and 6 bytes received, the body is those 6 bytes and
        // complete is false. Bytes past the length are dropped.
        reply.body = ok ? rest.left(length) : rest;
        reply.complete = !ok || rest.size() >= length;
    }
    return reply;
}

} // namespace

QByteArray PageReply::header(const QByteArray& name) const
{
    const QList<QByteArray> all = headerValues(name);
    return all.isEmpty() ? QByteArray() : all.first();
}

// The name is lower-cased to match the stored names, so lookups ignore case: "Location" finds
// "location".
QList<QByteArray> PageReply::headerValues(const QByteArray& name) const
{
    QList<QByteArray> result;
    for (const auto& h : headers) {
        if (h.first == name.toLower())
            result.append(h.second);
    }
    return result;
}

// Only the part before the first ';' of each Set-Cookie is read. The name is compared exactly,
// with case, and the first match wins.
QByteArray PageReply::cookie(const QByteArray& name) const
{
    for (const QByteArray& setCookie : headerValues("set-cookie")) {
        const QByteArray pair = setCookie.split(';').first().trimmed();
        const int eq = pair.indexOf('=');
        if (eq > 0 && pair.left(eq) == name)
            return pair.mid(eq + 1);
    }
    return QByteArray();
}

PageValues PageReply::values() const
{
    return PageValues(QString::fromUtf8(body));
}

PageClient::PageClient(quint16 port)
    : m_port(port)
{
}

PageReply PageClient::get(const QByteArray& target,
                          const QList<QPair<QByteArray, QByteArray>>& extraHeaders)
{
    return send("GET", target, QByteArray(), extraHeaders);
}

// Any reply other than 303 is returned unchanged. The GET uses the Location value exactly as given
// and carries any cookies the POST reply set.
PageReply PageClient::postForm(const QByteArray& target, const QByteArray& formBody)
{
    const PageReply posted = post(target, formBody);
    if (posted.status != 303)
        return posted;
    return get(posted.header("location"));
}

PageReply PageClient::post(const QByteArray& target, const QByteArray& formBody,
                           const QList<QPair<QByteArray, QByteArray>>& extraHeaders)
{
    // Content-Type comes first and the caller's headers follow, so a caller's own Content-Type
    // becomes a second header rather than a replacement.
    QList<QPair<QByteArray, QByteArray>> headers = {
        {"Content-Type", "application/x-www-form-urlencoded"}};
    headers += extraHeaders;
    return send("POST", target, formBody, headers);
}

PageReply PageClient::raw(const QByteArray& requestHead, const QByteArray& body)
{
    // Every request goes through here, so cookies are stored from any reply, including error and
    // incomplete ones.
    const PageReply reply =
        parseReply(RawClient::exchange(m_port, requestHead + body, false, kTimeoutMs));
    keepCookies(reply);
    return reply;
}

// Succeeds only if /check answers 303 and the /left page then prints IsLogin as "yes". The session
// cookie from /check is sent with that GET.
bool PageClient::login(const QByteArray& user, const QByteArray& password)
{
    const PageReply reply =
        post("/check", "username=" + formValue(user) + "&password=" + formValue(password));
    if (reply.status != 303)
        return false;
    return get("/left").values().value("IsLogin") == QLatin1String("yes");
}

PageReply PageClient::send(const QByteArray& method, const QByteArray& target,
                           const QByteArray& body,
                           const QList<QPair<QByteArray, QByteArray>>& extraHeaders)
{
    // Connection: close makes each call one exchange. Host is taken from m_host, which tests can
    // change with setHost.
    QByteArray head =
        method + ' ' + target + " HTTP/1.1\r\nHost: " + m_host + "\r\nConnection: close\r\n";
    const QByteArray cookies = cookieHeader();
    if (!cookies.isEmpty())
        head += "Cookie: " + cookies + "\r\n";
    for (const auto& h : extraHeaders)
        head += h.first + ": " + h.second + "\r\n";
    // Content-Length is added only for a non-empty body, so an empty POST sends none.
    if (!body.isEmpty())
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "\r\n";
    return raw(head, body);
}

// QMap iterates in key order, so cookies {b:2, a:1} are sent as "a=1; b=2".
QByteArray PageClient::cookieHeader() const
{
    QList<QByteArray> parts;
    for (auto it = m_cookies.cbegin(); it != m_cookies.cend(); ++it)
        parts.append(it.key() + '=' + it.value());
    return parts.join("; ");
}

// A later Set-Cookie with the same name overwrites the stored value. Attributes are ignored, so
// "sid=; Max-Age=0" stores an empty sid and does not remove it.
void PageClient::keepCookies(const PageReply& reply)
{
    for (const QByteArray& setCookie : reply.headerValues("set-cookie")) {
        const QByteArray pair = setCookie.split(';').first().trimmed();
        const int eq = pair.indexOf('=');
        if (eq > 0)
            m_cookies[pair.left(eq)] = pair.mid(eq + 1);
    }
}

// toPercentEncoding with no exceptions leaves only unreserved characters: a space becomes "%20"
// and "&" becomes "%26", so a value cannot split the form's fields.
QByteArray formValue(const QByteArray& text)
{
    return text.toPercentEncoding();
}
