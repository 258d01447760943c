// Request parsing on a real loopback connection: the input's bytes arrive
// in slices whose sizes the input chooses, and the request consumes them
// the way the connection handler does, one pipelined request after the
// other.
//
// Input: one control byte, then the bytes sent on the connection.
//   bit 0 of the control byte: small size limits instead of the defaults;
//   bits 1..7: 0 sends everything at once, otherwise the largest slice.

#include "fuzzsupport.h"

#include "httprequest.h"

#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>

using tarnvik::HttpRequest;

namespace {

constexpr int socketWaitMs = 5000;
constexpr int maxRequestsPerInput = 8;

// A connected pair of sockets on the loopback interface, kept for the whole run.
class LoopbackPair
{
public:
    LoopbackPair()
    {
        fuzzsupport::require(server.listen(QHostAddress::LocalHost, 0), "listen on loopback");
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        fuzzsupport::require(client.waitForConnected(socketWaitMs), "connect to loopback");
        fuzzsupport::require(server.waitForNewConnection(socketWaitMs), "accept on loopback");
        receiving.reset(server.nextPendingConnection());
        fuzzsupport::require(receiving != nullptr, "accepted socket");
    }

    // Sends the bytes and returns once all of them are readable on the other side.
    void deliver(const QByteArray& slice)
    {
        const qint64 wanted = receiving->bytesAvailable() + slice.size();
        client.write(slice);
        while (client.bytesToWrite() > 0)
            fuzzsupport::require(client.waitForBytesWritten(socketWaitMs), "send slice");
        while (receiving->bytesAvailable() < wanted)
            fuzzsupport::require(receiving->waitForReadyRead(socketWaitMs), "receive slice");
    }

    QTcpSocket* socket() const { return receiving.get(); }

private:
    QTcpServer server;
    QTcpSocket client;
    std::unique_ptr<QTcpSocket> receiving;
};

// Settings objects for the two sets of limits, in a directory of their own.
class Limits
{
public:
    Limits()
        : small(dir.filePath(QStringLiteral("small.ini")), QSettings::IniFormat)
    {
        small.setValue(QStringLiteral("maxRequestSize"), 600);
        small.setValue(QStringLiteral("maxMultiPartSize"), 1500);
        small.sync();
    }

    const QSettings* select(bool useSmall) const { return useSmall ? &small : nullptr; }

private:
    QTemporaryDir dir;
    QSettings small;
};

// Deterministic slice sizes, so that a reported input replays exactly.
class SliceSizes
{
public:
    explicit SliceSizes(int largest)
        : largest(largest),
          state(0x9e3779b9u ^ unsigned(largest))
    {
    }

    int next(int remaining)
    {
        if (largest == 0)
            return remaining;
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return qMin(remaining, 1 + int(state % unsigned(largest)));
    }

private:
    const int largest;
    unsigned state;
};

bool isFinal(const HttpRequest& request)
{
    return request.getStatus() == HttpRequest::complete
           || request.getStatus() == HttpRequest::abort;
}

// What every completed request promises to the pages that read it.
void checkCompleted(HttpRequest& request)
{
    fuzzsupport::require(!request.getRawPath().contains('?'), "query cut off the path");
    fuzzsupport::require(request.getHeaders("cookie").isEmpty(), "cookie headers removed");
    const auto& cookies = request.getCookieMap();
    for (auto it = cookies.cbegin(); it != cookies.cend(); ++it)
        fuzzsupport::require(it.key() == it.key().trimmed(), "cookie names trimmed");
    const QByteArray length = request.getHeader("content-length");
    if (!length.isEmpty() && !request.getHeader("content-type").startsWith("multipart/form-data"))
        fuzzsupport::require(request.getBody().size() == length.toInt(),
                             "body has the declared size");
    for (const QByteArray& name : request.getParameterMap().uniqueKeys()) {
        if (QTemporaryFile* file = request.getUploadedFile(name)) {
            fuzzsupport::require(file->pos() == 0, "uploaded file at its start");
            file->readAll();
        }
    }
    request.getPath();
    request.getPeerAddress();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static LoopbackPair connection;
    static Limits limits;
    if (size < 1)
        return 0;
    const QByteArray input = fuzzsupport::bytes(data + 1, size - 1);
    const QSettings* settings = limits.select(data[0] & 1);
    SliceSizes sizes(data[0] >> 1);
    QTcpSocket* socket = connection.socket();

    std::unique_ptr<HttpRequest> request;
    int served = 0;
    int sent = 0;
    while (sent < input.size() && served < maxRequestsPerInput) {
        const int slice = sizes.next(input.size() - sent);
        connection.deliver(input.mid(sent, slice));
        sent += slice;
        // The connection handler's read loop: consume what is there, start
        // the next request on the same connection after a complete one.
        while (socket->bytesAvailable() > 0 && served < maxRequestsPerInput) {
            if (!request)
                request.reset(new HttpRequest(settings));
            while (socket->bytesAvailable() > 0 && !isFinal(*request))
                request->readFromSocket(socket);
            if (!isFinal(*request))
                break;
            ++served;
            if (request->getStatus() == HttpRequest::complete)
                checkCompleted(*request);
            const bool aborted = request->getStatus() == HttpRequest::abort;
            request.reset();
            if (aborted) {
                // The handler answers 413 and closes: nothing more is read.
                served = maxRequestsPerInput;
            }
        }
    }
    // The next input starts on a clean connection.
    socket->readAll();
    return 0;
}
