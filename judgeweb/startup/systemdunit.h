#ifndef STARTUP_SYSTEMDUNIT_H
#define STARTUP_SYSTEMDUNIT_H

#include <QByteArray>
#include <QString>
#include <QStringList>

// The systemd unit file "<name>.service" that installs a service.
//
// The unit directory is $JUDGEWEB_UNIT_DIR when set, else
// /etc/systemd/system. Only in the default directory, and only when
// systemd is the running init and systemctl is on the PATH, are the
// daemon reloaded and the unit enabled or disabled; a unit file written
// elsewhere (a staging tree, a test) is left to whoever put it there.
class SystemdUnit
{
public:
    explicit SystemdUnit(const QString& serviceName);

    QString filePath() const;
    bool isInstalled() const;

    // Writes the unit; account, when not empty, becomes the unit's user.
    // Fails for an account that is not a plain user name and for a
    // program path systemd could not run.
    bool install(const QString& description, const QString& program, const QString& account,
                 bool automaticStart) const;
    bool uninstall() const;

    static QString unitDirectory();

private:
    QByteArray unitText(const QString& description, const QString& program,
                        const QString& account) const;
    bool managedBySystemd() const;
    void runSystemctl(const QStringList& arguments) const;

    const QString name;
};

#endif // STARTUP_SYSTEMDUNIT_H
