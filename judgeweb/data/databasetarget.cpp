/*
 * The three-argument constructor selects nameMode with a file or data-source name; the
 * six-argument one selects hostMode with server and credentials. Fields of the other mode and
 * setupStatements stay empty.
 */
#include "databasetarget.h"

namespace Tolm_Database {

DatabaseTarget::DatabaseTarget(const QString& driver, const QString& baseName,
                               const QString& databaseName)
    : mode(nameMode),
      driverType(driver),
      baseConnectionName(baseName),
      nameModeDatabase(databaseName)
{
}

DatabaseTarget::DatabaseTarget(const QString& driver, const QString& baseName, const QString& host,
                               const QString& databaseName, const QString& user,
                               const QString& password)
    : mode(hostMode),
      driverType(driver),
      baseConnectionName(baseName),
      hostName(host),
      hostDatabase(databaseName),
      userName(user),
      password(password)
{
}

} // namespace Tolm_Database
