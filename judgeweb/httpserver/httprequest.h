#ifndef HTTPSERVER_HTTPREQUEST_H
#define HTTPSERVER_HTTPREQUEST_H

#include "httptypes.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QTemporaryFile>

#include <map>
#include <memory>

class QSettings;
class QTcpSocket;

namespace tarnvik {

// One HTTP request, assembled from socket data as it arrives.
//
// The connection handler feeds it with readFromSocket() until the status is
// complete or abort. Request line and headers (and a body that is not
// multipart) together may not exceed "maxRequestSize"; a multipart body is
// stored in a temporary file, limited by "maxMultiPartSize", and parsed
// into form fields and uploaded files when it is complete.
//
// A request that could be read in more than one way - two different
// "Content-Length" values, a length with a sign, any "Transfer-Encoding",
// white space between a header's name and its colon - is aborted as a bad
// request: behind a proxy that reads it the other way, the rest of the body
// would become a request of its own.
class HttpRequest
{
    Q_DISABLE_COPY(HttpRequest)
public:
    enum RequestStatus { waitForRequest, waitForHeader, waitForBody, complete, abort };

    // Reads the size limits from the "listener" settings (may be null: defaults).
    explicit HttpRequest(const QSettings* settings);
    virtual ~HttpRequest();

    // Consumes one line or one slice of body from the socket and advances the status.
    void readFromSocket(QTcpSocket* socket);

    RequestStatus getStatus() const;
    // True when an aborted request is malformed rather than too large.
    bool isBadRequest() const;
    QByteArray getMethod() const;
    // The URL-decoded path; without the query once the request is complete.
    QByteArray getPath() const;
    const QByteArray& getRawPath() const;
    QByteArray getVersion() const;

    // Header lookup; any letter case of the name matches.
    QByteArray getHeader(const QByteArray& name) const;
    QList<QByteArray> getHeaders(const QByteArray& name) const;
    QMultiMap<QByteArray, QByteArray> getHeaderMap() const;

    QByteArray getParameter(const QByteArray& name) const;
    QList<QByteArray> getParameters(const QByteArray& name) const;
    QMultiMap<QByteArray, QByteArray> getParameterMap() const;

    QByteArray getBody() const;

    QByteArray getCookie(const QByteArray& name) const;
    QMap<QByteArray, QByteArray>& getCookieMap();

    // The uploaded file of a multipart form field, positioned at its start, or null.
    QTemporaryFile* getUploadedFile(const QByteArray& fieldName) const;

    // The address the connection comes from.
    QHostAddress getPeerAddress() const;
    // The client the request is from: the peer, or the client a trusted
    // reverse proxy names (see HttpTrustedProxy). The peer until set.
    QHostAddress getClientAddress() const;
    void setClientAddress(const QHostAddress& address);
    // Whether the client sent the request over TLS (to this server or to a
    // trusted proxy in front of it).
    bool isSecure() const;
    void setSecure(bool secure);

    // "+" becomes a space, then every valid %XX escape becomes its byte (once).
    static QByteArray urlDecode(const QByteArray& source);

private:
    bool readLine(QTcpSocket* socket, QByteArray& line);
    void readRequestLine(QTcpSocket* socket);
    void readHeader(QTcpSocket* socket);
    void finishHeaders();
    void readBody(QTcpSocket* socket);
    void readMultiPartBody(QTcpSocket* socket);
    void decodeParameters();
    void extractCookies();
    void setAborted(const char* message);
    bool bodyIsAmbiguous();

    QMultiMap<QByteArray, QByteArray> headers;
    QMultiMap<QByteArray, QByteArray> parameters;
    HttpUploadedFiles uploadedFiles;
    QMap<QByteArray, QByteArray> cookies;
    QByteArray bodyData;
    QByteArray method;
    QByteArray path;
    QByteArray version;
    RequestStatus status = waitForRequest;
    QHostAddress peerAddress;
    QHostAddress clientAddress;
    bool secure = false;
    bool badRequest = false;
    int maxSize = 16000;
    int maxMultiPartSize = 1000000;
    int currentSize = 0;
    int expectedBodySize = 0;
    QByteArray currentHeader;
    QByteArray boundary;
    std::unique_ptr<QTemporaryFile> tempFile;
    QByteArray lineBuffer;
};

} // namespace tarnvik

#endif // HTTPSERVER_HTTPREQUEST_H
