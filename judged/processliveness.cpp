/*
 * Checks a recorded judge pid by comparing the name in /proc/PID/comm with this process's own,
 * read once into a static. An unreadable entry means not alive.
 */
#include "processliveness.h"

#include <QFile>
#include <QSysInfo>

namespace {

QByteArray commandName(const QString& procEntry)
{
    QFile file(QStringLiteral("/proc/%1/comm").arg(procEntry));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll().trimmed();
}

} // namespace

namespace ProcessLiveness {

bool isJudgeAlive(qint64 pid)
{
    if (pid <= 0)
        return false;
    static const QByteArray ownName = commandName(QStringLiteral("self"));
    const QByteArray name = commandName(QString::number(pid));
    return !name.isEmpty() && name == ownName;
}

QString hostName()
{
    const QString name = QSysInfo::machineHostName();
    // An empty host name falls back to localhost.
    return name.isEmpty() ? QStringLiteral("localhost") : name;
}

} // namespace ProcessLiveness
