#ifndef LOGGING_LOGGER_H
#define LOGGING_LOGGER_H

#include "logrecord.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThreadStorage>
#include <QtGlobal>

namespace tarnvik {

class LogMutex;

// Filters, formats and optionally buffers every message of the process.
//
// Installed as the process-wide message handler, a logger receives every
// debug, info, warning, critical and fatal message of every thread.
// Messages below minLevel are dropped, or - with bufferSize > 0 - kept in a
// per-thread buffer of at most bufferSize records that is written, oldest
// first, as soon as a message of the same thread reaches minLevel.
//
// Level order is debug < info < warning < critical < fatal; message types
// outside that list are always written, and a minLevel outside it lets only
// fatal messages (and unknown types) through.
//
// Per-thread variables (see set()) can be used as {name} placeholders in
// the message format, for example {currentUser}.
//
// This base class writes to the standard error stream; subclasses replace
// write().
class Logger : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(Logger)

public:
    // Default format "{timestamp} {type} {msg}", all levels, no buffer.
    explicit Logger(QObject* parent = nullptr);

    Logger(const QString& msgFormat, const QString& timestampFormat, QtMsgType minLevel,
           int bufferSize, QObject* parent = nullptr);

    // Removes the message handler again if this logger is installed.
    ~Logger() override;

    // Filters, buffers and writes one message. Called by the message
    // handler; may also be called directly. Does not abort on fatal
    // messages (the handler does).
    virtual void log(QtMsgType type, const QString& message, const QString& file = QString(),
                     const QString& function = QString(), int line = 0);

    // Discards the calling thread's buffered messages (without writing them)
    // and/or empties its variables.
    virtual void clear(bool buffer = true, bool variables = true);

    // Stores a variable of the calling thread; it is shown wherever the
    // message format contains {name}. Process-wide: applies to every logger.
    static void set(const QString& name, const QString& value);

    // Makes this logger the process-wide message handler. Destroying it
    // restores the default message handling.
    void installAsMessageHandler();

    // The handler installed by installAsMessageHandler().
    static void handleMessage(QtMsgType type, const QMessageLogContext& context,
                              const QString& message);

protected:
    // Writes one record; this version formats it onto standard error.
    virtual void write(const LogRecord& record);

    // Removes the handler if this logger is installed; safe to call twice.
    void uninstallMessageHandler();

    // The non-recursive lock guarding buffers, variables and output.
    static LogMutex& loggingLock();

    QString msgFormat;
    QString timestampFormat;
    QtMsgType minLevel;
    int bufferSize;

private:
    bool reachesMinLevel(QtMsgType type) const;
    LogRecord makeRecord(QtMsgType type, const QString& message, const QString& file,
                         const QString& function, int line) const;
    void logBuffered(const LogRecord& record, bool toBeWritten);

    // Pointers rather than values so that the destructor can release the
    // calling thread's buffer before the storage itself goes away.
    QThreadStorage<QList<LogRecord>*> threadBuffers;
};

} // namespace tarnvik

#endif // LOGGING_LOGGER_H
