#include "testserver.h"

#include "httplistener.h"

#include <QDir>
#include <QMetaObject>
#include <QSettings>
#include <QThread>

TestServer::TestServer(tarnvik::HttpRequestHandler* handler, const QVariantMap& listenerSettings,
                       const QString& configDir)
{
    if (configDir.isEmpty()) {
        ownDir.reset(new QTemporaryDir());
        dir = ownDir->path();
    } else {
        dir = configDir;
    }
    {
        // The writer lives in its own scope so it is synced and closed before the reader opens the
        // same file.
        QSettings writer(configFile(), QSettings::IniFormat);
        writer.beginGroup(QStringLiteral("listener"));
        writer.setValue(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
        writer.setValue(QStringLiteral("port"), 0);
        for (auto it = listenerSettings.cbegin(); it != listenerSettings.cend(); ++it)
            writer.setValue(it.key(), it.value());
        writer.endGroup();
        writer.sync();
    }
    settings.reset(new QSettings(configFile(), QSettings::IniFormat));
    // The listener is handed settings already inside the "listener" group.
    settings->beginGroup(QStringLiteral("listener"));
    start(handler);
}

void TestServer::start(tarnvik::HttpRequestHandler* handler)
{
    thread.reset(new QThread());
    thread->start();
    anchor.reset(new QObject());
    anchor->moveToThread(thread.get());
    // The listener is made on the server thread so its sockets and timers live there.
    QMetaObject::invokeMethod(
        anchor.get(),
        [this, handler]() {
            // A port of 0 stands for "not listening", which isListening relies on.
            httpListener = new tarnvik::HttpListener(settings.get(), handler);
            listenPort = httpListener->isListening() ? httpListener->serverPort() : 0;
        },
        Qt::BlockingQueuedConnection);
}

TestServer::~TestServer()
{
    QMetaObject::invokeMethod(
        anchor.get(),
        [this]() {
            // Runs on the server thread where the listener was made, and blocks until it is gone.
            delete httpListener;
            httpListener = nullptr;
        },
        Qt::BlockingQueuedConnection);
    thread->quit();
    thread->wait();
    anchor.reset();
    // The settings are dropped only after the listener that used them is deleted.
    settings.reset();
    // A caller's directory keeps everything but config.ini.
    if (!ownDir)
        QFile::remove(configFile());
}

bool TestServer::isListening() const
{
    return listenPort != 0;
}

quint16 TestServer::port() const
{
    return listenPort;
}

QString TestServer::configDir() const
{
    return dir;
}

QString TestServer::configFile() const
{
    return QDir(dir).filePath(QStringLiteral("config.ini"));
}

tarnvik::HttpListener* TestServer::listener() const
{
    return httpListener;
}
