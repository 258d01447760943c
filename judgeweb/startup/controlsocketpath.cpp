#include "controlsocketpath.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

#include <unistd.h>

namespace {

QString fromEnvironment(const char* name)
{
    return qEnvironmentVariable(name);
}

} // namespace

QString controlSocketPath(const QString& serviceName)
{
    const QString fileName = serviceName + QStringLiteral(".sock");

    const QString overridden = fromEnvironment("JUDGEWEB_CONTROL_DIR");
    if (!overridden.isEmpty())
        return QDir(overridden).filePath(fileName);

    const QString systemRuntime = QStringLiteral("/run/") + serviceName;
    if (QFileInfo(systemRuntime).isDir())
        return QDir(systemRuntime).filePath(fileName);

    const QString userRuntime = fromEnvironment("XDG_RUNTIME_DIR");
    if (!userRuntime.isEmpty())
        return QDir(userRuntime).filePath(fileName);

    // /tmp is shared by every user: the uid keeps one user's instance from
    // occupying another user's socket name.
    return QStringLiteral("/tmp/%1-%2.sock").arg(serviceName).arg(::getuid());
}
