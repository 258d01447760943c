#ifndef LOGGING_LOGRECORD_H
#define LOGGING_LOGRECORD_H

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QtGlobal>

namespace tarnvik {

// One logged message together with the context it was created in.
//
// A record keeps the time and the calling thread's log variables of the
// moment it was created, so a message that waits in a per-thread buffer is
// written later exactly as it would have been written at once.
class LogRecord
{
public:
    // Copy of the creating thread's variables (empty when it has none).
    QMap<QString, QString> variables;
    // Local time of creation.
    QDateTime timestamp;
    // Message type (debug 0, warning 1, critical 2, fatal 3, info 4).
    QtMsgType type = QtDebugMsg;
    // Thread that created the message.
    Qt::HANDLE threadId = nullptr;
    QString message;
    // Source location from the message context; empty / 0 when unknown.
    QString file;
    QString function;
    int line = 0;

    // Substitutes the placeholders of msgFormat (followed by a line feed):
    // {msg}, {timestamp}, {typeNr}, {type}, {file}, {function}, {line},
    // {thread} and then {name} for each of the record's variables; a
    // variable of the format that the record does not have is empty.
    // Every placeholder is replaced at all of its occurrences.
    //
    // One record is one line: control, format and line separator
    // characters in the message and the variables (which carry what
    // clients sent) are written as escapes - \n, \r, \t, \xhh, \uhhhh -
    // so nobody can start a forged line or hide text in the log.
    QString format(const QString& msgFormat, const QString& timestampFormat) const;

    // The fixed eight-character name of a message type; empty if unknown.
    static QString typeName(QtMsgType type);

    // The text with its control, format and separator characters escaped.
    static QString escapeControls(const QString& text);
};

} // namespace tarnvik

#endif // LOGGING_LOGRECORD_H
