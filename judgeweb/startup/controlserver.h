#ifndef STARTUP_CONTROLSERVER_H
#define STARTUP_CONTROLSERVER_H

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalSocket;

// The receiving end of the control channel of a running service.
//
// Holding the lock beside the socket makes the channel exclusive: while one
// instance runs, open() fails for every other instance. Each request is one
// line ("ping", "stop", "pause", "resume" or "command <n>") answered with
// "ok" after the matching signal has been handled, or "unknown".
class ControlServer : public QObject
{
    Q_OBJECT
public:
    explicit ControlServer(const QString& socketPath, QObject* parent = nullptr);
    ~ControlServer() override;

    // Takes the channel; false when another instance holds it or the
    // socket cannot be created.
    bool open();
    QString errorString() const;

signals:
    void stopRequested();
    void pauseRequested();
    void resumeRequested();
    void commandRequested(int code);

private slots:
    void acceptConnections();

private:
    void readRequest(QLocalSocket* socket);
    bool dispatch(const QByteArray& request);

    const QString path;
    QLockFile lock;
    QLocalServer server;
    QString error;
};

#endif // STARTUP_CONTROLSERVER_H
