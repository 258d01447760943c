/*
 * Runs a crowd of client connections on a dedicated QThread: SlowClients owns the thread and the
 * atomic counters, and SlowClientsWorker, moved onto that thread, creates every socket and the
 * tick timer there and reacts to their signals. Each Connection passes through established,
 * settled and ended at most once, and each transition bumps at most one counter that the test
 * thread reads through the accessors without locking. The constructor blocks until every connect
 * attempt is started, and the destructor blocks until every socket is torn down on the worker
 * thread.
 */
#include "slowclients.h"

#include <QMetaObject>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <vector>

namespace {

// What one connection has done so far; each counter of the crowd counts a
// connection at most once.
struct Connection
{
    QTcpSocket* socket = nullptr;
    bool established = false;
    // Set once, when the connection is counted in either ready or failed.
    bool settled = false;
    bool ended = false;
    QByteArray received;
};

// Bytes sent once the connection is up. TrickleHeaders sends only the request line, so the header
// block never ends while ticks add lines; TrickleBody declares 10000 body bytes and then sends one
// per tick.
QByteArray opening(SlowClients::Kind kind)
{
    switch (kind) {
    case SlowClients::Idle:
        return QByteArray();
    case SlowClients::IdleAfterResponse:
        return "GET / HTTP/1.1\r\nHost: crowd\r\n\r\n";
    case SlowClients::TrickleHeaders:
        return "GET / HTTP/1.1\r\n";
    case SlowClients::TrickleBody:
        return "POST / HTTP/1.1\r\nHost: crowd\r\nContent-Type: text/plain\r\n"
               "Content-Length: 10000\r\n\r\n";
    }
    // Reached only for a value outside the enum.
    return QByteArray();
}

QByteArray tick(SlowClients::Kind kind)
{
    if (kind == SlowClients::TrickleHeaders)
        return "X-Slow: 1\r\n";
    if (kind == SlowClients::TrickleBody)
        return "a";
    return QByteArray();
}

} // namespace

// Lives on the crowd's thread; every socket and the tick timer belong to it.
class SlowClientsWorker : public QObject
{
public:
    SlowClientsWorker(const SlowClients::Plan& plan, SlowClients::Counters& counters)
        : plan(plan),
          counters(counters)
    {
    }

    void start()
    {
        // Sized once before any socket exists: the signal lambdas capture Connection references,
        // so the vector must never be resized afterwards.
        connections.resize(size_t(plan.count));
        for (Connection& c : connections)
            open(c);
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this]() { trickle(); });
        timer->start(plan.tickMs);
    }

    void stop()
    {
        if (timer)
            timer->stop();
        for (Connection& c : connections) {
            if (c.socket) {
                // Disconnecting the worker's slots first keeps abort() from reporting disconnected
                // or errorOccurred into ended() during teardown.
                c.socket->disconnect(this);
                c.socket->abort();
                delete c.socket;
                c.socket = nullptr;
            }
        }
    }

private:
    void open(Connection& c)
    {
        QSslSocket* tlsSocket = nullptr;
        if (plan.tls) {
            tlsSocket = new QSslSocket(this);
            tlsSocket->setPeerVerifyMode(QSslSocket::VerifyNone);
            c.socket = tlsSocket;
        } else {
            c.socket = new QTcpSocket(this);
        }
        QTcpSocket* socket = c.socket;
        // For TLS the connection counts as up only after the handshake, so established never
        // includes a half-finished one.
        auto onUp = [this, &c]() { established(c); };
        if (tlsSocket)
            connect(tlsSocket, &QSslSocket::encrypted, this, onUp);
        else
            connect(socket, &QTcpSocket::connected, this, onUp);
        connect(socket, &QTcpSocket::readyRead, this, [this, &c]() { received(c); });
        connect(socket, &QTcpSocket::disconnected, this, [this, &c]() { ended(c); });
        connect(socket, &QAbstractSocket::errorOccurred, this,
                [this, &c](QAbstractSocket::SocketError) {
                    // An error before establishment counts as a failed connect, one after it as
                    // the server ending the connection; ended() ignores a second report from
                    // disconnected.
                    if (!c.established)
                        failed(c);
                    else
                        ended(c);
                });
        // Every connection leaves from plan.source, with the port left to the system.
        socket->bind(plan.source);
        if (tlsSocket)
            tlsSocket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), plan.port);
        else
            socket->connectToHost(QHostAddress(QHostAddress::LocalHost), plan.port);
    }

    void established(Connection& c)
    {
        if (c.established)
            return;
        c.established = true;
        ++counters.established;
        c.socket->write(opening(plan.kind));
        // IdleAfterResponse settles only when its reply header arrives in received(); every other
        // kind settles as soon as it is up.
        if (plan.kind != SlowClients::IdleAfterResponse)
            settle(c);
    }

    void received(Connection& c)
    {
        // Bytes accumulate across readyRead signals until the blank line that ends the header has
        // arrived.
        c.received += c.socket->readAll();
        // Any reply settles a connection that waited for its one response;
        // a 503 or 413 settles the others, whose connection then ends.
        if (c.received.contains("\r\n\r\n"))
            settle(c);
    }

    void ended(Connection& c)
    {
        if (c.ended)
            return;
        c.ended = true;
        // Only established connections count as ended by the server; settling here keeps settled()
        // from waiting on a connection that is gone.
        if (c.established)
            ++counters.ended;
        settle(c);
    }

    void failed(Connection& c)
    {
        // Shares the settled flag with settle(), so a connection is counted in ready or in failed,
        // never both; setting ended keeps trickle() and ended() off it.
        if (c.settled)
            return;
        c.settled = true;
        c.ended = true;
        ++counters.failed;
    }

    void settle(Connection& c)
    {
        if (c.settled)
            return;
        c.settled = true;
        ++counters.ready;
    }

    void trickle()
    {
        const QByteArray piece = tick(plan.kind);
        // Idle kinds have no piece, so their ticks do nothing.
        if (piece.isEmpty())
            return;
        for (Connection& c : connections) {
            // Skips connections already ended or whose socket is no longer connected.
            if (c.established && !c.ended && c.socket
                && c.socket->state() == QAbstractSocket::ConnectedState)
                c.socket->write(piece);
        }
    }

    const SlowClients::Plan plan;
    // Refers to the SlowClients member, which outlives the worker.
    SlowClients::Counters& counters;
    std::vector<Connection> connections;
    QTimer* timer = nullptr;
};

SlowClients::SlowClients(const Plan& plan)
    : count(plan.count),
      thread(new QThread())
{
    // The thread runs before the worker is moved: a blocking queued call waits on the target
    // thread's event loop and would never return without it.
    thread->start();
    worker = new SlowClientsWorker(plan, counters);
    worker->moveToThread(thread.get());
    QMetaObject::invokeMethod(
        worker, [this]() { worker->start(); }, Qt::BlockingQueuedConnection);
}

SlowClients::~SlowClients()
{
    // Stop and delete run on the worker thread, where the sockets and timer live; only then is the
    // loop quit and the thread joined.
    QMetaObject::invokeMethod(
        worker,
        [this]() {
            worker->stop();
            delete worker;
        },
        Qt::BlockingQueuedConnection);
    thread->quit();
    thread->wait();
}

int SlowClients::established() const
{
    return counters.established;
}

int SlowClients::endedByServer() const
{
    return counters.ended;
}

int SlowClients::failed() const
{
    return counters.failed;
}

int SlowClients::holding() const
{
    // The two counters are read one after the other, not as one snapshot.
    return counters.established - counters.ended;
}

bool SlowClients::settled() const
{
    // Counters only grow, so once true this stays true.
    return counters.ready + counters.failed >= count;
}
