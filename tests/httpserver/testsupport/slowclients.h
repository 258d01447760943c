#ifndef TESTS_HTTPSERVER_SLOWCLIENTS_H
#define TESTS_HTTPSERVER_SLOWCLIENTS_H

#include <QHostAddress>

#include <atomic>
#include <memory>

class QThread;
class SlowClientsWorker;

// A crowd of hostile clients on a thread of its own: each opens a
// connection and then holds it as cheaply as it can - silent, silent after
// one answered request, or trickling a request a few bytes at a time. The
// crowd keeps going while the test thread blocks on its own requests, and
// never reconnects: a connection the server closed stays closed.
class SlowClients
{
public:
    enum Kind {
        Idle,              // connects and sends nothing
        IdleAfterResponse, // one complete request, then silence on the kept connection
        TrickleHeaders,    // a request line, then one short header line per tick
        TrickleBody,       // a POST declaring a body, then one body byte per tick
    };

    struct Plan
    {
        quint16 port = 0;
        int count = 200;
        Kind kind = Idle;
        // The source address of every connection (any 127.0.0.0/8 address
        // works on loopback), so a test can tell the crowd from a visitor.
        QHostAddress source = QHostAddress(QHostAddress::LocalHost);
        bool tls = false;
        int tickMs = 100;
    };

    explicit SlowClients(const Plan& plan);
    // Closes every connection and ends the thread.
    ~SlowClients();

    SlowClients(const SlowClients&) = delete;
    SlowClients& operator=(const SlowClients&) = delete;

    // Connections that were established at some time.
    int established() const;
    // Connections the server has ended (for instance with a 503 reply).
    int endedByServer() const;
    // Connections that failed to connect at all.
    int failed() const;
    // Connections established and not ended yet.
    int holding() const;
    // True once every connection is settled: established or failed, and
    // for IdleAfterResponse with its response read.
    bool settled() const;

    struct Counters
    {
        std::atomic<int> established{0};
        std::atomic<int> ended{0};
        std::atomic<int> failed{0};
        std::atomic<int> ready{0};
    };

private:
    Counters counters;
    const int count;
    std::unique_ptr<QThread> thread;
    SlowClientsWorker* worker = nullptr;
};

#endif // TESTS_HTTPSERVER_SLOWCLIENTS_H
