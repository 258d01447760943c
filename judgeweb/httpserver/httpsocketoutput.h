#ifndef HTTPSERVER_HTTPSOCKETOUTPUT_H
#define HTTPSERVER_HTTPSOCKETOUTPUT_H

#include <QtGlobal>

class QTcpSocket;

namespace tarnvik {

// A socket's output: writing, and waiting for it to drain, bounded by the
// peer's progress: as long as the peer keeps accepting bytes the wait goes
// on, but when it accepts nothing for stallTimeout milliseconds the
// connection is aborted. This keeps a client that stopped reading from
// holding a connection thread for good.
class HttpSocketOutput
{
public:
    // Writes size bytes: what the kernel takes at once goes straight to it
    // when nothing waits in the socket's own buffer (plain TCP only); the
    // rest is queued in that buffer as QTcpSocket::write does. Returns the
    // bytes taken, or -1 as QTcpSocket::write.
    //
    // A queued write arms the socket's write notifier and a flush disarms
    // it, each waking the thread's event loop once more: for a small
    // response two extra system calls and a turn of the loop, a third of
    // the cost of serving a cached file.
    static qint64 write(QTcpSocket* socket, const char* data, qint64 size);

    // Bytes the socket still has to send, including TLS records.
    static qint64 pending(const QTcpSocket* socket);

    // Waits until at most limit bytes are pending. Returns false, with the
    // connection aborted (or already gone), when that did not happen.
    static bool drainTo(QTcpSocket* socket, qint64 limit, int stallTimeout);
};

} // namespace tarnvik

#endif // HTTPSERVER_HTTPSOCKETOUTPUT_H
