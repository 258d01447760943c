/*
 * Writes one HTTP/1.1 response to a socket. The status line and headers wait for the first write.
 * A single last-part write sends headers and body together with their true length. Otherwise a
 * valid declared Content-Length frames the body and the body is cut to fit it; without one,
 * chunked encoding is used unless Connection is "close". Output can be held in memory and sent
 * later. Each socket write first waits until the socket's buffer drains below a bound, within
 * stallTimeout.
 */
#include "httpresponse.h"

#include "httpsocketoutput.h"

#include <QTcpSocket>

#include <utility>

namespace tarnvik {

namespace {

// Output buffered beyond this blocks the writer until the peer catches up.
constexpr qint64 maxBufferedOutput = 16384;
// Data is handed to the socket in slices so its buffer stays near the bound.
constexpr qint64 writeSlice = 16384;

// QMap keys compare case-sensitively, so "content-length" and "Content-Length" are separate keys;
// this returns the spelling that is actually stored.
QByteArray findHeaderName(const QMap<QByteArray, QByteArray>& headers, const QByteArray& name)
{
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.key();
    }
    return QByteArray();
}

} // namespace

HttpResponse::HttpResponse(QTcpSocket* socket, int stallTimeout)
    : socket(socket),
      stallTimeout(stallTimeout)
{
}

void HttpResponse::setHeader(const QByteArray& name, const QByteArray& value)
{
    headers.insert(name, value);
}

void HttpResponse::setHeader(const QByteArray& name, int value)
{
    headers.insert(name, QByteArray::number(value));
}

QMap<QByteArray, QByteArray>& HttpResponse::getHeaders()
{
    return headers;
}

void HttpResponse::setStatus(int statusCode, const QByteArray& description)
{
    this->statusCode = statusCode;
    statusText = description;
}

int HttpResponse::getStatusCode() const
{
    return statusCode;
}

void HttpResponse::write(const QByteArray& data, bool lastPart)
{
    if (sentLastPart) {
        qWarning("HttpResponse: write after the last part ignored");
        return;
    }
    // When the whole body is given at once, headers and body go out in one piece with their exact
    // length.
    if (!sentHeaders && lastPart) {
        writeWhole(data);
        return;
    }
    if (!sentHeaders) {
        // With no usable declared length, the body is chunked. With Connection "close", the end of
        // the connection marks the end of the body instead. Only the two spellings "Connection"
        // and "connection" are looked up.
        if (!takeDeclaredLength()) {
            const QByteArray connection = headers.contains("Connection")
                                              ? headers.value("Connection")
                                              : headers.value("connection");
            if (connection.compare("close", Qt::CaseInsensitive) != 0) {
                headers.insert("Transfer-Encoding", "chunked");
                chunkedMode = true;
            }
        }
        writeHeaders();
    }
    writeBody(data);
    if (lastPart) {
        if (chunkedMode)
            writeToSocket("0\r\n\r\n");
        flush();
        sentLastPart = true;
    }
}

// The whole response is known: its body's size is the only true length,
// and headers and body leave in one write (a small response in one
// segment, one system call instead of two).
void HttpResponse::writeWhole(const QByteArray& body)
{
    // Removes every letter-case variant, so exactly one Content-Length line is sent.
    for (QByteArray name = findHeaderName(headers, "Content-Length"); !name.isEmpty();
         name = findHeaderName(headers, "Content-Length")) {
        headers.remove(name);
    }
    headers.insert("Content-Length", QByteArray::number(body.size()));
    QByteArray message = headerBlock();
    message.append(body);
    // Counting the body as offered keeps lengthMismatch false for a whole response.
    offeredBodySize = body.size();
    sentHeaders = true;
    writeToSocket(message);
    flush();
    sentLastPart = true;
}

bool HttpResponse::takeDeclaredLength()
{
    const QByteArray name = findHeaderName(headers, "Content-Length");
    if (name.isEmpty())
        return false;
    bool ok = false;
    const qint64 length = headers.value(name).trimmed().toLongLong(&ok);
    // A negative or unparsable value is removed, and write() then falls back to chunked or
    // close-delimited output.
    if (!ok || length < 0) {
        // A length nobody can honour is dropped rather than sent.
        headers.remove(name);
        return false;
    }
    declaredLength = length;
    return true;
}

void HttpResponse::writeHeaders()
{
    writeToSocket(headerBlock());
    flush();
    // sentHeaders is set after the write, so later writes go straight to the body.
    sentHeaders = true;
}

QByteArray HttpResponse::headerBlock() const
{
    QByteArray buffer("HTTP/1.1 ");
    buffer.append(QByteArray::number(statusCode)).append(' ').append(statusText).append("\r\n");
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        buffer.append(it.key()).append(": ").append(it.value()).append("\r\n");
    // Each stored cookie becomes a Set-Cookie line of its own.
    for (auto it = cookies.cbegin(); it != cookies.cend(); ++it)
        buffer.append("Set-Cookie: ").append(it.value().toByteArray()).append("\r\n");
    buffer.append("\r\n");
    return buffer;
}

void HttpResponse::writeBody(const QByteArray& data)
{
    if (data.isEmpty())
        return;
    const qint64 offeredBefore = offeredBodySize;
    offeredBodySize += data.size();
    if (chunkedMode) {
        // The chunk size is in hex; for example, 300 bytes gives "12c\r\n".
        writeToSocket(QByteArray::number(data.size(), 16).append("\r\n"));
        writeToSocket(data);
        writeToSocket("\r\n");
    } else if (declaredLength >= 0) {
        // Never more than declared: extra bytes would be read as the next response.
        const qint64 room = declaredLength - qMin(offeredBefore, declaredLength);
        if (room > 0)
            writeToSocket(room >= data.size() ? data : data.left(int(room)));
    } else {
        writeToSocket(data);
    }
}

void HttpResponse::writeToSocket(const QByteArray& data)
{
    if (holdingOutput) {
        heldOutput.append(data);
        return;
    }
    qint64 position = 0;
    // If the drain times out or a write fails, the rest of data is dropped without an error being
    // returned.
    while (socket->isOpen() && position < data.size()) {
        if (!HttpSocketOutput::drainTo(socket, maxBufferedOutput, stallTimeout))
            return;
        const qint64 written = HttpSocketOutput::write(socket, data.constData() + position,
                                                       qMin(writeSlice, data.size() - position));
        if (written < 0)
            return;
        position += written;
    }
}

bool HttpResponse::hasSentLastPart() const
{
    return sentLastPart;
}

void HttpResponse::setCookie(const HttpCookie& cookie)
{
    if (!cookie.getName().isEmpty())
        cookies.insert(cookie.getName(), cookie);
}

QMap<QByteArray, HttpCookie>& HttpResponse::getCookies()
{
    return cookies;
}

void HttpResponse::redirect(const QByteArray& url)
{
    setStatus(303, "See Other");
    setHeader("Location", url);
    write("Redirect", true);
}

void HttpResponse::flush()
{
    if (!holdingOutput)
        socket->flush();
}

void HttpResponse::holdOutput()
{
    holdingOutput = true;
}

void HttpResponse::sendHeldOutput()
{
    if (!holdingOutput)
        return;
    holdingOutput = false;
    // heldOutput is emptied before the write, and holdingOutput is already false, so writeToSocket
    // sends the bytes rather than holding them again.
    const QByteArray output = std::exchange(heldOutput, QByteArray());
    writeToSocket(output);
    flush();
}

bool HttpResponse::isConnected() const
{
    return socket->isOpen() && socket->state() == QAbstractSocket::ConnectedState;
}

bool HttpResponse::lengthMismatch() const
{
    // True when more or fewer body bytes were offered than the declared length.
    return declaredLength >= 0 && offeredBodySize != declaredLength;
}

} // namespace tarnvik
