#ifndef TESTS_HTTPSERVER_TESTSERVER_H
#define TESTS_HTTPSERVER_TESTSERVER_H

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

class QSettings;
class QThread;

namespace tarnvik {
class HttpListener;
class HttpRequestHandler;
} // namespace tarnvik

// A real HTTP server on 127.0.0.1 for tests.
//
// Writes the given "listener" settings into "config.ini" in a directory
// (a fresh temporary one unless configDir is given, so tests can put
// certificates or other files beside the configuration first), and runs an
// HttpListener on a thread of its own with an event loop, so that blocking
// client sockets in the test thread work. "host" defaults to 127.0.0.1 and
// "port" to 0 (a free port). The destructor stops the listener, which ends
// every connection thread, and removes what it created.
class TestServer
{
public:
    explicit TestServer(tarnvik::HttpRequestHandler* handler,
                        const QVariantMap& listenerSettings = QVariantMap(),
                        const QString& configDir = QString());
    ~TestServer();

    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    bool isListening() const;
    quint16 port() const;
    // Directory of the configuration file.
    QString configDir() const;
    QString configFile() const;
    // The listener; it lives on the server thread, so use it with care.
    tarnvik::HttpListener* listener() const;

private:
    void start(tarnvik::HttpRequestHandler* handler);

    std::unique_ptr<QTemporaryDir> ownDir;
    QString dir;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<QThread> thread;
    std::unique_ptr<QObject> anchor;
    tarnvik::HttpListener* httpListener = nullptr;
    quint16 listenPort = 0;
};

#endif // TESTS_HTTPSERVER_TESTSERVER_H
