#include "logger.h"

#include "logmutex.h"

#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace tarnvik {

namespace {

using Variables = QMap<QString, QString>;

// Process-wide logging state. Function-local statics so that messages sent
// while other static objects are built or destroyed find them ready.

Logger*& installedLogger()
{
    static Logger* logger = nullptr;
    return logger;
}

QThreadStorage<Variables>& threadVariables()
{
    // Never destroyed: threads (the main thread included) may still finish
    // after static destruction, and their variables must be released then.
    static QThreadStorage<Variables>* const variables = new QThreadStorage<Variables>;
    return *variables;
}

// Lets one thread at a time run the message handler.
QMutex& handlerLock()
{
    static QMutex lock(QMutex::Recursive);
    return lock;
}

// Only ever tried, never waited for: taken while a message is being logged
// so that a message raised by the logging itself is recognised.
QMutex& reentryGuard()
{
    static QMutex guard;
    return guard;
}

int levelRank(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return 0;
    case QtInfoMsg:
        return 1;
    case QtWarningMsg:
        return 2;
    case QtCriticalMsg:
        return 3;
    case QtFatalMsg:
        return 4;
    }
    return -1;
}

// Used when no logger can take the message: the text alone, on its own line.
void writeToStandardError(const QString& message)
{
    QByteArray bytes = message.toLocal8Bit();
    if (!bytes.endsWith('\n'))
        bytes.append('\n');
    fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    fflush(stderr);
}

} // namespace

Logger::Logger(QObject* parent)
    : Logger(QStringLiteral("{timestamp} {type} {msg}"), QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz"),
             QtDebugMsg, 0, parent)
{
}

Logger::Logger(const QString& msgFormat, const QString& timestampFormat, QtMsgType minLevel,
               int bufferSize, QObject* parent)
    : QObject(parent),
      msgFormat(msgFormat),
      timestampFormat(timestampFormat),
      minLevel(minLevel),
      bufferSize(bufferSize)
{
}

Logger::~Logger()
{
    uninstallMessageHandler();
    // Release this thread's buffer now; the storage will be gone when the
    // thread ends. Buffers of other threads cannot be reached from here.
    if (threadBuffers.hasLocalData())
        threadBuffers.setLocalData(nullptr);
}

LogMutex& Logger::loggingLock()
{
    static LogMutex lock;
    return lock;
}

bool Logger::reachesMinLevel(QtMsgType type) const
{
    const int rank = levelRank(type);
    if (rank < 0)
        return true;
    int minRank = levelRank(minLevel);
    if (minRank < 0)
        minRank = levelRank(QtFatalMsg);
    return rank >= minRank;
}

LogRecord Logger::makeRecord(QtMsgType type, const QString& message, const QString& file,
                             const QString& function, int line) const
{
    LogRecord record;
    if (threadVariables().hasLocalData())
        record.variables = threadVariables().localData();
    record.timestamp = QDateTime::currentDateTime();
    record.type = type;
    record.threadId = QThread::currentThreadId();
    record.message = message;
    record.file = file;
    record.function = function;
    record.line = line;
    return record;
}

void Logger::log(QtMsgType type, const QString& message, const QString& file,
                 const QString& function, int line)
{
    std::lock_guard<LogMutex> locker(loggingLock());
    // Decided under the lock because a reload may change minLevel.
    const bool toBeWritten = reachesMinLevel(type);
    if (bufferSize > 0) {
        logBuffered(makeRecord(type, message, file, function, line), toBeWritten);
    } else if (toBeWritten) {
        write(makeRecord(type, message, file, function, line));
    }
}

void Logger::logBuffered(const LogRecord& record, bool toBeWritten)
{
    if (!threadBuffers.hasLocalData())
        threadBuffers.setLocalData(new QList<LogRecord>);
    QList<LogRecord>& buffer = *threadBuffers.localData();
    buffer.append(record);
    // A loop rather than a single removal: bufferSize may have shrunk.
    while (buffer.size() > bufferSize)
        buffer.removeFirst();
    if (!toBeWritten)
        return;
    while (!buffer.isEmpty())
        write(buffer.takeFirst());
}

void Logger::clear(bool buffer, bool variables)
{
    std::lock_guard<LogMutex> locker(loggingLock());
    if (buffer && threadBuffers.hasLocalData())
        threadBuffers.localData()->clear();
    if (variables && threadVariables().hasLocalData())
        threadVariables().localData().clear();
}

void Logger::set(const QString& name, const QString& value)
{
    std::lock_guard<LogMutex> locker(loggingLock());
    threadVariables().localData().insert(name, value);
}

void Logger::write(const LogRecord& record)
{
    const QByteArray bytes = record.format(msgFormat, timestampFormat).toLocal8Bit();
    fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    fflush(stderr);
}

void Logger::installAsMessageHandler()
{
    QMutexLocker locker(&handlerLock());
    installedLogger() = this;
    qInstallMessageHandler(&Logger::handleMessage);
}

void Logger::uninstallMessageHandler()
{
    // Taking the handler lock waits until no thread is inside this logger.
    QMutexLocker locker(&handlerLock());
    if (installedLogger() != this)
        return;
    qInstallMessageHandler(nullptr);
    installedLogger() = nullptr;
}

void Logger::handleMessage(QtMsgType type, const QMessageLogContext& context,
                           const QString& message)
{
    // A thread that holds the logging lock (reload, rotation, write error)
    // must neither wait for that lock nor for the handler lock, which another
    // thread may hold while it waits for the logging lock.
    if (loggingLock().isHeldByCurrentThread()) {
        writeToStandardError(message);
        if (type == QtFatalMsg)
            abort();
        return;
    }

    QMutexLocker locker(&handlerLock());
    Logger* const logger = installedLogger();
    const std::unique_lock<QMutex> guard(reentryGuard(), std::try_to_lock);
    if (logger && guard.owns_lock()) {
        logger->log(type, message, QString::fromUtf8(context.file),
                    QString::fromUtf8(context.function), context.line);
    } else {
        writeToStandardError(message);
    }
    if (type == QtFatalMsg)
        abort();
}

} // namespace tarnvik
