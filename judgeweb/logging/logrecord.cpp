#include "logrecord.h"

#include <QLatin1Char>
#include <QLatin1String>
#include <QThread>

namespace tarnvik {

QString LogRecord::typeName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("DEBUG   ");
    case QtWarningMsg:
        return QStringLiteral("WARNING ");
    case QtCriticalMsg:
        return QStringLiteral("CRITICAL");
    case QtFatalMsg:
        return QStringLiteral("FATAL   ");
    case QtInfoMsg:
        return QStringLiteral("INFO    ");
    }
    return QString();
}

QString LogRecord::format(const QString& msgFormat, const QString& timestampFormat) const
{
    QString text = msgFormat + QLatin1Char('\n');
    // {msg} goes first on purpose: placeholders inside the message text are
    // filled in like those of the format.
    text.replace(QLatin1String("{msg}"), message);
    if (text.contains(QLatin1String("{timestamp}")))
        text.replace(QLatin1String("{timestamp}"), timestamp.toString(timestampFormat));
    text.replace(QLatin1String("{typeNr}"), QString::number(int(type)));
    const QString name = typeName(type);
    if (!name.isEmpty())
        text.replace(QLatin1String("{type}"), name);
    text.replace(QLatin1String("{file}"), file);
    text.replace(QLatin1String("{function}"), function);
    text.replace(QLatin1String("{line}"), QString::number(line));
    const quintptr thread = reinterpret_cast<quintptr>(QThread::currentThreadId());
    text.replace(QLatin1String("{thread}"),
                 QStringLiteral("0x%1").arg(thread, 8, 16, QLatin1Char('0')));
    if (!variables.isEmpty() && text.contains(QLatin1Char('{'))) {
        for (auto it = variables.constBegin(); it != variables.constEnd(); ++it)
            text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
    }
    return text;
}

} // namespace tarnvik
