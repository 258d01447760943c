#ifndef LOGGING_FILELOGGER_H
#define LOGGING_FILELOGGER_H

#include "logger.h"

#include <QBasicTimer>
#include <QScopedPointer>
#include <QString>

class QFile;
class QSettings;
class QTimerEvent;

namespace tarnvik {

// A logger that writes into a log file with rotation into numbered backups.
//
// Settings (of the group the settings object is positioned on):
// - fileName: log file; a relative name is resolved against the directory
//   of the configuration file
// - maxSize: size in bytes at which the file is rotated (0 = never)
// - maxBackups: backups kept as fileName.1 (newest), fileName.2, ...
//   (0 = no limit)
// - msgFormat, timestampFormat, bufferSize: as in Logger
// - minLevel: ALL/DEBUG/0, INFO/4, WARNING/WARN/1, ERROR/CRITICAL/2, FATAL/3
//
// The settings are read again every refreshInterval milliseconds, so the
// level, the formats and the file can be changed while the program runs.
// The file is flushed at once for info, critical and fatal messages and
// otherwise once a second; the size is checked at that flush.
//
// Timers run in the thread that created the logger, which must have an
// event loop.
class FileLogger : public Logger
{
    Q_OBJECT
    Q_DISABLE_COPY(FileLogger)

public:
    // The settings object is positioned on the logger's group, stays owned
    // by the caller and must outlive the logger. refreshInterval is the
    // reload period in ms; 0 or less never reloads.
    explicit FileLogger(QSettings* settings, int refreshInterval = 10000,
                        QObject* parent = nullptr);
    ~FileLogger() override;

    // Re-reads the settings; opens a new file if its name changed.
    void reloadSettings();

protected:
    void write(const LogRecord& record) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void readSettings();
    QString resolvedFileName() const;
    void open();
    void close();
    void rotate() const;
    void flushAndRotate();
    bool reportWriteError();

    QString fileName;
    int maxSize = 0;
    int maxBackups = 0;
    QSettings* settings;
    QScopedPointer<QFile> file;
    QBasicTimer reloadTimer;
    QBasicTimer flushTimer;
};

} // namespace tarnvik

#endif // LOGGING_FILELOGGER_H
