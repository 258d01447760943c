#ifndef STARTUP_CONTROLCLIENT_H
#define STARTUP_CONTROLCLIENT_H

#include <QByteArray>
#include <QString>

// The sending end of the control channel: delivers one request to the
// running service and waits for its answer.
//
// Written on plain POSIX sockets because the command-line options that use
// it run before (and without) any application object, and because the
// errno it leaves behind is the system error text a failed request shows.
class ControlClient
{
public:
    explicit ControlClient(const QString& socketPath, int timeoutMs = 10000);

    // True when the service answered "ok".
    bool send(const QByteArray& request);
    // errno-style code of the last failure (0 after success).
    int errorCode() const;

private:
    bool exchange(int fd, const QByteArray& request);
    bool writeAll(int fd, const QByteArray& data);
    bool readLine(int fd, QByteArray* line);

    const QByteArray path;
    const int timeoutMs;
    int lastError = 0;
};

#endif // STARTUP_CONTROLCLIENT_H
