/*
 * Assembles one HTTP request from socket data in stages: the request line, the header lines, then
 * the body. readFromSocket moves through these stages by status, and each call consumes one line
 * or one slice of body. Header bytes and a plain body count against maxSize through currentSize. A
 * multipart body is written to a temporary file and passed to HttpMultiPartParser once its
 * declared length has arrived. When the request completes, the query string and any
 * form-urlencoded body are decoded into parameters, and Cookie headers move into the cookie map.
 */
#include "httprequest.h"

#include "httpcookie.h"
#include "httpmultipartparser.h"

#include <QDir>
#include <QList>
#include <QSettings>
#include <QTcpSocket>

namespace tarnvik {

namespace {

// Caps each socket read into the multipart temporary file, so one call moves at most 65536 bytes
// however much the peer has sent.
constexpr qint64 maxMultiPartSlice = 65536;

// Returns -1 for a byte that is not a hex digit, so urlDecode leaves such an escape as it is.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

HttpRequest::HttpRequest(const QSettings* settings)
{
    if (settings) {
        // The defaults match the member initializers, so a null settings pointer and missing keys
        // give the same limits.
        maxSize = settings->value(QStringLiteral("maxRequestSize"), 16000).toInt();
        maxMultiPartSize = settings->value(QStringLiteral("maxMultiPartSize"), 1000000).toInt();
    }
}

HttpRequest::~HttpRequest() = default; // owned temporary files close and vanish from disk

void HttpRequest::readFromSocket(QTcpSocket* socket)
{
    switch (status) {
    case waitForRequest:
        readRequestLine(socket);
        break;
    case waitForHeader:
        readHeader(socket);
        break;
    case waitForBody:
        readBody(socket);
        break;
    case complete:
    case abort:
        return;
    }
    // An abort from the step skips the size check and the decoding.
    if (status == abort)
        return;
    // A multipart request is limited by maxMultiPartSize and any other request by maxSize.
    // currentSize counts the header bytes, and the multipart parser can add to it through its
    // reference.
    const int limit = boundary.isEmpty() ? maxSize : maxMultiPartSize;
    if (currentSize > limit) {
        setAborted("HttpRequest: received too many bytes");
    } else if (status == complete) {
        // decodeParameters also strips the query from path, which is why getPath has no query only
        // after completion.
        decodeParameters();
        extractCookies();
    }
}

void HttpRequest::setAborted(const char* message)
{
    qWarning("%s", message);
    status = abort;
}

// Gathers a line across calls in lineBuffer and returns true only once the buffered text holds
// CRLF. A line that ends in a bare LF stays buffered, and the next piece is appended to it.
bool HttpRequest::readLine(QTcpSocket* socket, QByteArray& line)
{
    // One byte more than allowed, so that an overflow shows in the size check.
    const qint64 allowance = qMax<qint64>(1, qint64(maxSize) - currentSize + 1);
    // readLine() takes the buffer size, one more than the bytes it may return.
    const QByteArray piece = socket->readLine(allowance + 1);
    // Example: with maxSize 16000 and currentSize 15990, allowance is 11 and the buffer size 12,
    // so at most 11 bytes arrive. currentSize can then reach 16001, and readFromSocket aborts.
    // Once the limit is passed, qMax still allows 1 byte per read.
    currentSize += piece.size();
    lineBuffer.append(piece);
    if (!lineBuffer.contains("\r\n"))
        return false;
    // trimmed() drops the CRLF and any surrounding white space.
    line = lineBuffer.trimmed();
    lineBuffer.clear();
    return true;
}

void HttpRequest::readRequestLine(QTcpSocket* socket)
{
    QByteArray line;
    // Blank lines before the request line are skipped without changing status.
    if (!readLine(socket, line) || line.isEmpty())
        return;
    const QList<QByteArray> parts = line.split(' ');
    // Requires exactly three single-space-separated parts, the last containing "HTTP". For
    // example, "GET /a HTTP/1.1" passes and "GET  /a HTTP/1.1" (two spaces) aborts.
    if (parts.size() != 3 || !parts.at(2).contains("HTTP")) {
        setAborted("HttpRequest: received broken HTTP request, invalid first line");
        return;
    }
    method = parts.at(0).trimmed();
    path = parts.at(1);
    version = parts.at(2);
    peerAddress = socket->peerAddress();
    status = waitForHeader;
}

void HttpRequest::readHeader(QTcpSocket* socket)
{
    QByteArray line;
    if (!readLine(socket, line))
        return;
    const int colon = line.indexOf(':');
    if (colon > 0) {
        // "Name : value" is no header a sender may write; a proxy in front
        // may read it as another header or drop it, so it is refused rather
        // than taken one way.
        const char last = line.at(colon - 1);
        if (last == ' ' || last == '\t') {
            setAborted("HttpRequest: received broken HTTP request, white space before a colon");
            badRequest = true;
            return;
        }
        // Names are stored lowercased, so getHeader can match any letter case by lowering its
        // argument.
        currentHeader = line.left(colon).toLower();
        headers.insert(currentHeader, line.mid(colon + 1).trimmed());
    } else if (!line.isEmpty()) {
        // A continuation line extends the latest value of the previous header.
        if (headers.contains(currentHeader))
            headers.insert(currentHeader, headers.value(currentHeader) + ' ' + line);
    } else {
        // The empty line that ends the header block decides how the body is framed.
        finishHeaders();
    }
}

bool HttpRequest::bodyIsAmbiguous()
{
    // Any Transfer-Encoding header aborts the request, whatever its value.
    if (headers.contains("transfer-encoding")) {
        setAborted("HttpRequest: received broken HTTP request, transfer-encoding");
        badRequest = true;
        return true;
    }
    const QList<QByteArray> lengths = headers.values("content-length");
    for (const QByteArray& length : lengths) {
        // Values are compared as text after trimming: "5" and " 5" agree, while "5" and "05" or
        // "5" and "6" abort.
        if (length.trimmed() != lengths.first().trimmed()) {
            setAborted("HttpRequest: received broken HTTP request, conflicting content-length");
            badRequest = true;
            return true;
        }
    }
    return false;
}

void HttpRequest::finishHeaders()
{
    // Chunked bodies are not read here, and one body has one length.
    if (bodyIsAmbiguous())
        return;
    const QByteArray contentType = headers.value("content-type");
    // The boundary is the rest of the header after "boundary=" (nine characters). For example,
    // multipart/form-data; boundary="abc" yields "abc" with quotes, which the next step strips to
    // abc.
    const int boundaryAt = contentType.indexOf("boundary=");
    if (contentType.startsWith("multipart/form-data") && boundaryAt >= 0) {
        boundary = contentType.mid(boundaryAt + 9);
        // The size check keeps a lone quote character from being taken as a quoted empty value.
        if (boundary.size() >= 2 && boundary.startsWith('"') && boundary.endsWith('"'))
            boundary = boundary.mid(1, boundary.size() - 2);
    }
    if (headers.contains("content-length")) {
        // Only digits: a length with a sign ("+5", "-5") or anything else
        // makes the body's end a matter of reading, and a proxy in front
        // may read it otherwise; such a request is refused, not guessed at.
        const QByteArray length = headers.value("content-length");
        bool ok = !length.isEmpty();
        for (const char c : length)
            ok = ok && c >= '0' && c <= '9';
        // toInt() also fails on an all-digit value too large for int, such as "99999999999", and
        // that request aborts too.
        expectedBodySize = ok ? length.toInt(&ok) : 0;
        if (!ok) {
            expectedBodySize = 0;
            setAborted("HttpRequest: received broken HTTP request, invalid content-length");
            badRequest = true;
            return;
        }
    }
    // Without a Content-Length header, expectedBodySize stays 0, so the request has no body and is
    // complete at once.
    if (expectedBodySize == 0) {
        status = complete;
    } else if (!boundary.isEmpty()) {
        // A multipart body is compared alone against its own limit, because its bytes go to disk
        // rather than into memory.
        if (expectedBodySize > maxMultiPartSize)
            setAborted("HttpRequest: expected multipart body is too large");
        else
            status = waitForBody;
    } else if (qint64(expectedBodySize) + currentSize > maxSize) {
        setAborted("HttpRequest: expected body is too large");
    } else {
        status = waitForBody;
    }
}

void HttpRequest::readBody(QTcpSocket* socket)
{
    if (!boundary.isEmpty()) {
        readMultiPartBody(socket);
        return;
    }
    // Reads no more than the bytes still missing, so the bytes of a following request stay in the
    // socket.
    const QByteArray data = socket->read(expectedBodySize - bodyData.size());
    currentSize += data.size();
    bodyData.append(data);
    if (bodyData.size() >= expectedBodySize)
        status = complete;
}

void HttpRequest::readMultiPartBody(QTcpSocket* socket)
{
    // The file is created once per request. Its size on disk then records how much of the body has
    // arrived across calls.
    if (!tempFile)
        tempFile.reset(
            new QTemporaryFile(QDir::tempPath() + QStringLiteral("/httprequest-body-XXXXXX")));
    if (!tempFile->isOpen() && !tempFile->open()) {
        qCritical("HttpRequest: Error writing temp file for multipart body");
        status = abort;
        return;
    }
    qint64 stored = tempFile->size();
    const qint64 wanted = qMin(qint64(expectedBodySize) - stored, maxMultiPartSlice);
    const QByteArray data = socket->read(wanted);
    const qint64 written = tempFile->write(data);
    if (written > 0)
        stored += written;
    // stored counts only body bytes in the file, not header bytes.
    if (stored >= maxMultiPartSize) {
        setAborted("HttpRequest: received too many multipart bytes");
    } else if (stored >= expectedBodySize) {
        tempFile->flush();
        if (tempFile->error() != QFileDevice::NoError)
            qCritical("HttpRequest: Error writing temp file for multipart body");
        // The parser adds to this request's parameters and uploadedFiles and to currentSize
        // through references, reading the body back from the file.
        HttpMultiPartParser(boundary, parameters, uploadedFiles, currentSize).parse(*tempFile);
        // The body file is closed here, and the object is kept until the request is destroyed.
        tempFile->close();
        status = complete;
    } else if (written < 0 || written < data.size()) {
        // The store lost bytes: the body can never reach its declared size.
        qCritical("HttpRequest: Error writing temp file for multipart body");
        status = abort;
    }
}

void HttpRequest::decodeParameters()
{
    QByteArray rawParameters;
    const int question = path.indexOf('?');
    if (question >= 0) {
        rawParameters = path.mid(question + 1);
        path = path.left(question);
    }
    const QByteArray contentType = headers.value("content-type");
    // A multipart body never lands in bodyData, so only a plain body with no Content-Type, or a
    // form-urlencoded one, is merged into the parameters.
    if (!bodyData.isEmpty()
        && (contentType.isEmpty() || contentType.startsWith("application/x-www-form-urlencoded"))) {
        if (!rawParameters.isEmpty())
            rawParameters.append('&');
        rawParameters.append(bodyData);
    }
    // Names and values are decoded after the split, so an encoded "%26" stays inside its value.
    // Example: "/a?x=1&y" leaves path "/a" with x="1" and y="".
    for (const QByteArray& part : rawParameters.split('&')) {
        const int equals = part.indexOf('=');
        if (equals >= 0) {
            parameters.insert(urlDecode(part.left(equals).trimmed()),
                              urlDecode(part.mid(equals + 1).trimmed()));
        } else if (!part.isEmpty()) {
            parameters.insert(urlDecode(part), QByteArray());
        }
    }
}

void HttpRequest::extractCookies()
{
    // values() lists the last received line first, so the first line's
    // cookies are stored last and win.
    for (const QByteArray& line : headers.values("cookie")) {
        for (const QByteArray& part : HttpCookie::splitCSV(line)) {
            const int equals = part.indexOf('=');
            if (equals >= 0)
                cookies.insert(part.left(equals).trimmed(), part.mid(equals + 1).trimmed());
            else
                cookies.insert(part, QByteArray());
        }
    }
    // Cookies are reachable only through getCookie and getCookieMap once they are moved out of the
    // headers.
    headers.remove("cookie");
}

HttpRequest::RequestStatus HttpRequest::getStatus() const
{
    return status;
}
bool HttpRequest::isBadRequest() const
{
    // badRequest is set only for malformed input, so an abort for size or a file error reports
    // false.
    return status == abort && badRequest;
}
QByteArray HttpRequest::getMethod() const
{
    return method;
}
QByteArray HttpRequest::getPath() const
{
    // The path is decoded on each call; getRawPath keeps the escapes.
    return urlDecode(path);
}
const QByteArray& HttpRequest::getRawPath() const
{
    return path;
}
QByteArray HttpRequest::getVersion() const
{
    return version;
}

QByteArray HttpRequest::getHeader(const QByteArray& name) const
{
    return headers.value(name.toLower());
}

QList<QByteArray> HttpRequest::getHeaders(const QByteArray& name) const
{
    return headers.values(name.toLower());
}

QMultiMap<QByteArray, QByteArray> HttpRequest::getHeaderMap() const
{
    return headers;
}
QByteArray HttpRequest::getParameter(const QByteArray& name) const
{
    return parameters.value(name);
}

QList<QByteArray> HttpRequest::getParameters(const QByteArray& name) const
{
    return parameters.values(name);
}

QMultiMap<QByteArray, QByteArray> HttpRequest::getParameterMap() const
{
    return parameters;
}
QByteArray HttpRequest::getBody() const
{
    return bodyData;
}
QByteArray HttpRequest::getCookie(const QByteArray& name) const
{
    return cookies.value(name);
}
QMap<QByteArray, QByteArray>& HttpRequest::getCookieMap()
{
    return cookies;
}

QTemporaryFile* HttpRequest::getUploadedFile(const QByteArray& fieldName) const
{
    const auto it = uploadedFiles.find(fieldName);
    // The request keeps ownership of the file, and the pointer is not handed over.
    return it == uploadedFiles.end() ? nullptr : it->second.get();
}

QHostAddress HttpRequest::getPeerAddress() const
{
    return peerAddress;
}

QHostAddress HttpRequest::getClientAddress() const
{
    // clientAddress is null until setClientAddress is called.
    return clientAddress.isNull() ? peerAddress : clientAddress;
}

void HttpRequest::setClientAddress(const QHostAddress& address)
{
    clientAddress = address;
}

bool HttpRequest::isSecure() const
{
    return secure;
}

void HttpRequest::setSecure(bool isSecure)
{
    secure = isSecure;
}

QByteArray HttpRequest::urlDecode(const QByteArray& source)
{
    QByteArray buffer(source);
    // '+' is replaced first, so "%2B" decodes to a '+' that stays a '+'.
    buffer.replace('+', ' ');
    int percent = buffer.indexOf('%');
    while (percent >= 0) {
        // An escape needs two bytes after the '%', so a trailing "%4" stays as it is.
        if (percent + 2 < buffer.size()) {
            const int high = hexValue(buffer.at(percent + 1));
            const int low = hexValue(buffer.at(percent + 2));
            if (high >= 0 && low >= 0)
                buffer.replace(percent, 3, QByteArray(1, char(high * 16 + low)));
        }
        // The search resumes after the decoded byte, so "%2541" becomes "%41" and not "A".
        percent = buffer.indexOf('%', percent + 1);
    }
    return buffer;
}

} // namespace tarnvik
