#include "filelogger.h"

#include "logmutex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QTimerEvent>

#include <climits>
#include <cstdio>
#include <mutex>

namespace tarnvik {

namespace {

const int flushInterval = 1000;

QString backupName(const QString& fileName, int number)
{
    return QStringLiteral("%1.%2").arg(fileName).arg(number);
}

// INI files split unquoted values at commas; a format with a comma in it
// must still come back as the text that was written.
QString textValue(const QSettings& settings, const QString& key, const QString& defaultValue)
{
    const QVariant value = settings.value(key, defaultValue);
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

// The size is held in 32 bits; larger thresholds mean "as large as possible".
int clampedSize(qint64 size)
{
    if (size >= INT_MAX)
        return INT_MAX;
    return size > 0 ? int(size) : 0;
}

// Unknown names leave the level as it was.
QtMsgType levelByName(const QString& name, QtMsgType current)
{
    if (name == QLatin1String("ALL") || name == QLatin1String("DEBUG")
        || name == QLatin1String("0"))
        return QtDebugMsg;
    if (name == QLatin1String("WARNING") || name == QLatin1String("WARN")
        || name == QLatin1String("1"))
        return QtWarningMsg;
    if (name == QLatin1String("ERROR") || name == QLatin1String("CRITICAL")
        || name == QLatin1String("2"))
        return QtCriticalMsg;
    if (name == QLatin1String("FATAL") || name == QLatin1String("3"))
        return QtFatalMsg;
    if (name == QLatin1String("INFO") || name == QLatin1String("4"))
        return QtInfoMsg;
    return current;
}

} // namespace

FileLogger::FileLogger(QSettings* settings, int refreshInterval, QObject* parent)
    : Logger(parent),
      settings(settings)
{
    Q_ASSERT(settings);
    if (refreshInterval > 0)
        reloadTimer.start(refreshInterval, this);
    flushTimer.start(flushInterval, this);
    reloadSettings();
}

FileLogger::~FileLogger()
{
    // Stop taking messages before the file goes away.
    uninstallMessageHandler();
    reloadTimer.stop();
    flushTimer.stop();
    std::lock_guard<LogMutex> locker(loggingLock());
    close();
}

void FileLogger::reloadSettings()
{
    std::lock_guard<LogMutex> locker(loggingLock());
    const QString previousName = fileName;
    settings->sync();
    readSettings();
    if (fileName != previousName) {
        fprintf(stderr, "Logging to %s\n", qPrintable(fileName));
        fflush(stderr);
        close();
        open();
    }
}

void FileLogger::readSettings()
{
    fileName = resolvedFileName();
    maxSize = clampedSize(settings->value(QStringLiteral("maxSize"), 0).toLongLong());
    maxBackups = settings->value(QStringLiteral("maxBackups"), 0).toInt();
    msgFormat = textValue(*settings, QStringLiteral("msgFormat"),
                          QStringLiteral("{timestamp} {type} {msg}"));
    timestampFormat = textValue(*settings, QStringLiteral("timestampFormat"),
                                QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    bufferSize = settings->value(QStringLiteral("bufferSize"), 0).toInt();
    minLevel = levelByName(
        settings->value(QStringLiteral("minLevel"), QStringLiteral("ALL")).toString(), minLevel);
}

QString FileLogger::resolvedFileName() const
{
    const QString name = settings->value(QStringLiteral("fileName")).toString();
    if (settings->format() != QSettings::NativeFormat && QFileInfo(name).isRelative()) {
        const QDir configDir = QFileInfo(settings->fileName()).absoluteDir();
        return QDir::cleanPath(configDir.absoluteFilePath(name));
    }
    return name.isEmpty() ? name : QFileInfo(name).absoluteFilePath();
}

void FileLogger::open()
{
    if (fileName.isEmpty()) {
        qWarning("Name of logFile is empty");
        return;
    }
    file.reset(new QFile(fileName));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        qWarning("Cannot open log file %s: %s", qPrintable(fileName),
                 qPrintable(file->errorString()));
        file.reset();
    }
}

void FileLogger::close()
{
    if (file) {
        file->close();
        file.reset();
    }
}

void FileLogger::write(const LogRecord& record)
{
    if (!file) {
        Logger::write(record);
        return;
    }
    file->write(record.format(msgFormat, timestampFormat).toLocal8Bit());
    // Info, critical and fatal messages must not wait for the timer.
    if (record.type > QtWarningMsg)
        file->flush();
    if (reportWriteError())
        Logger::write(record);
}

// Closes the file after a write error, so that later records go to the
// error stream until a reload opens a file of another name.
bool FileLogger::reportWriteError()
{
    if (file->error() == QFileDevice::NoError)
        return false;
    qWarning("Cannot write to log file %s: %s", qPrintable(fileName),
             qPrintable(file->errorString()));
    close();
    return true;
}

void FileLogger::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == reloadTimer.timerId())
        reloadSettings();
    else if (event->timerId() == flushTimer.timerId())
        flushAndRotate();
    else
        Logger::timerEvent(event);
}

void FileLogger::flushAndRotate()
{
    std::lock_guard<LogMutex> locker(loggingLock());
    if (!file)
        return;
    file->flush();
    if (reportWriteError())
        return;
    if (maxSize > 0 && file->size() >= maxSize) {
        close();
        rotate();
        open();
    }
}

void FileLogger::rotate() const
{
    int count = 0;
    while (QFile::exists(backupName(fileName, count + 1)))
        ++count;
    // Failures of removals and renames are ignored: a stale backup must not
    // stop the log from going on.
    while (maxBackups > 0 && count >= maxBackups) {
        QFile::remove(backupName(fileName, count));
        --count;
    }
    for (int i = count; i >= 1; --i)
        QFile::rename(backupName(fileName, i), backupName(fileName, i + 1));
    QFile::rename(fileName, backupName(fileName, 1));
}

} // namespace tarnvik
