#ifndef STARTUP_SIGNALWATCHER_H
#define STARTUP_SIGNALWATCHER_H

#include <QObject>
#include <QScopedPointer>
#include <QString>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into the Qt signal terminationRequested.
//
// The signal handler only writes the signal number into one end of a
// socket pair (async-signal-safe); a socket notifier on the other end
// emits the Qt signal from the event loop. The previous handlers are put
// back when the watcher is destroyed. Only one watcher may exist at a time.
class SignalWatcher : public QObject
{
    Q_OBJECT
public:
    explicit SignalWatcher(QObject* parent = nullptr);
    ~SignalWatcher() override;

    // False when the socket pair or the handlers could not be set up.
    bool isWatching() const;
    // Why the watcher is not watching; empty while it is.
    QString errorString() const;

signals:
    void terminationRequested(int signalNumber);

private slots:
    void readSignal();

private:
    QScopedPointer<QSocketNotifier> notifier;
    bool termInstalled = false;
    bool intInstalled = false;
    bool watching = false;
    QString error;
};

#endif // STARTUP_SIGNALWATCHER_H
