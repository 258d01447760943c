#ifndef STARTUP_CONTROLSOCKETPATH_H
#define STARTUP_CONTROLSOCKETPATH_H

#include <QString>

// Path of the local control socket of the service with the given name.
// The first of these that applies is used:
//   1. $JUDGEWEB_CONTROL_DIR/<name>.sock
//   2. /run/<name>/<name>.sock when /run/<name> exists (the runtime
//      directory systemd creates for the installed unit)
//   3. $XDG_RUNTIME_DIR/<name>.sock
//   4. /tmp/<name>-<uid>.sock
// The server and every client compute the path the same way, so both ends
// meet without further configuration.
QString controlSocketPath(const QString& serviceName);

#endif // STARTUP_CONTROLSOCKETPATH_H
