#ifndef DATA_DATABASETARGET_H
#define DATA_DATABASETARGET_H

#include <QString>
#include <QStringList>

namespace Tolm_Database {

// Which database a pool connects to: either a file/data-source name or a
// server reached by host, database, user and password.
struct DatabaseTarget
{
    enum Mode { nameMode = 0, hostMode = 1 };

    DatabaseTarget() = default;
    DatabaseTarget(const QString& driver, const QString& baseName, const QString& databaseName);
    DatabaseTarget(const QString& driver, const QString& baseName, const QString& host,
                   const QString& databaseName, const QString& user, const QString& password);

    int mode = nameMode;
    QString driverType;
    QString baseConnectionName;
    QString nameModeDatabase;
    QString hostName;
    QString hostDatabase;
    QString userName;
    QString password;
    // Run on every connection right after it is opened (or opened again
    // after an idle close), e.g. pragmas that bound what it keeps.
    QStringList setupStatements;
};

} // namespace Tolm_Database

#endif // DATA_DATABASETARGET_H
