#ifndef HTTPSERVER_HTTPRESPONSE_H
#define HTTPSERVER_HTTPRESPONSE_H

#include "httpcookie.h"

#include <QByteArray>
#include <QMap>

class QTcpSocket;

namespace tarnvik {

// Writes one HTTP response onto a connection. Status, headers and cookies
// must be set before the first write.
//
// Without a caller-set "Content-Length", a single last-part write gets a
// computed length and several writes are sent chunked (unless the response
// carries "Connection: close"). With a caller-set "Content-Length" the body
// is sent unchunked and never longer than declared; if the written body
// differs from the declared length, lengthMismatch() tells the connection
// to close so the client can see the body is incomplete.
//
// Writing waits while the socket's output buffer is full. When the peer
// accepts nothing for stallTimeout milliseconds the connection is aborted,
// so a client that stopped reading cannot hold the thread.
class HttpResponse
{
    Q_DISABLE_COPY(HttpResponse)
public:
    explicit HttpResponse(QTcpSocket* socket, int stallTimeout = 10000);

    void setHeader(const QByteArray& name, const QByteArray& value);
    void setHeader(const QByteArray& name, int value);
    QMap<QByteArray, QByteArray>& getHeaders();

    void setStatus(int statusCode, const QByteArray& description = QByteArray());
    int getStatusCode() const;

    void write(const QByteArray& data, bool lastPart = false);
    bool hasSentLastPart() const;

    // Stores the cookie under its name; a cookie without name is ignored.
    void setCookie(const HttpCookie& cookie);
    QMap<QByteArray, HttpCookie>& getCookies();

    // 303 "See Other" to the target, finishing the response.
    void redirect(const QByteArray& url);

    void flush();
    bool isConnected() const;

    // Between the two calls the response is written into memory, not onto
    // the connection; sendHeldOutput() sends it all. A handler that must
    // hold a scarce place while it computes a page lets go of the place
    // before the bytes go out, so a client that reads slowly (or not at
    // all) keeps only its own thread waiting.
    void holdOutput();
    void sendHeldOutput();

    // True when the caller declared a "Content-Length" and the body it wrote
    // was longer or shorter than that.
    bool lengthMismatch() const;

private:
    void writeHeaders();
    void writeWhole(const QByteArray& body);
    QByteArray headerBlock() const;
    void writeBody(const QByteArray& data);
    void writeToSocket(const QByteArray& data);
    bool takeDeclaredLength();

    QMap<QByteArray, QByteArray> headers;
    QTcpSocket* socket;
    int statusCode = 200;
    QByteArray statusText = "OK";
    bool sentHeaders = false;
    bool sentLastPart = false;
    bool chunkedMode = false;
    QMap<QByteArray, HttpCookie> cookies;

    int stallTimeout;
    qint64 declaredLength = -1;
    qint64 offeredBodySize = 0;

    bool holdingOutput = false;
    QByteArray heldOutput;
};

} // namespace tarnvik

#endif // HTTPSERVER_HTTPRESPONSE_H
