#ifndef TESTS_LOGGING_RECORDINGLOGGER_H
#define TESTS_LOGGING_RECORDINGLOGGER_H

#include "logger.h"

#include <QStringList>

// A logger that keeps its formatted lines instead of printing them.
class RecordingLogger : public tarnvik::Logger
{
public:
    RecordingLogger(const QString& msgFormat, QtMsgType minLevel, int bufferSize)
        : Logger(msgFormat, QStringLiteral("hh:mm:ss.zzz"), minLevel, bufferSize)
    {
    }

    // Lines written so far, without their line feeds.
    QStringList lines;

protected:
    void write(const tarnvik::LogRecord& record) override
    {
        lines.append(record.format(msgFormat, timestampFormat).chopped(1));
    }
};

#endif // TESTS_LOGGING_RECORDINGLOGGER_H
