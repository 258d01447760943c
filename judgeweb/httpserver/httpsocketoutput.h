#ifndef HTTPSERVER_HTTPSOCKETOUTPUT_H
#define HTTPSERVER_HTTPSOCKETOUTPUT_H

#include <QtGlobal>

class QTcpSocket;

namespace tarnvik {

// Waiting for a socket's output to drain, bounded by the peer's progress:
// as long as the peer keeps accepting bytes the wait goes on, but when it
// accepts nothing for stallTimeout milliseconds the connection is aborted.
// This keeps a client that stopped reading from holding a connection
// thread for good.
class HttpSocketOutput
{
public:
    // Bytes the socket still has to send, including TLS records.
    static qint64 pending(const QTcpSocket* socket);

    // Waits until at most limit bytes are pending. Returns false, with the
    // connection aborted (or already gone), when that did not happen.
    static bool drainTo(QTcpSocket* socket, qint64 limit, int stallTimeout);
};

} // namespace tarnvik

#endif // HTTPSERVER_HTTPSOCKETOUTPUT_H
