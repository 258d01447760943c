#ifndef STARTUP_STARTUP_H
#define STARTUP_STARTUP_H

#include "service.h"

#include <QCoreApplication>
#include <QString>

class QSettings;
struct MatchRecord;

namespace tarnvik {
class HttpListener;
}

// The judgeweb service: finds config.ini (or takes the one JUDGEWEB_CONFIG
// names) and creates every long-lived
// server object when the host runs the server, and stops the listener when
// the service is asked to stop.
//
// Every object start() creates is a child of the application object and
// dies with it; each is published in its process-wide pointer before the
// listener exists, so connection threads always find them set.
class Startup : public Service<QCoreApplication>
{
public:
    Startup(int argc, char** argv);

protected:
    void start() override;
    void stop() override;

private:
    // The file JUDGEWEB_CONFIG names, when it is set; false (after saying
    // why) when it is set and names no readable file. Empty when unset.
    bool namedConfigFile(QString* configFile) const;
    QString searchConfigFile() const;
    QSettings* openGroup(const QString& configFile, const QString& group) const;
    void loadJudgeSettings() const;
    void createLogger(const QString& configFile) const;
    void createSharedObjects(const QString& configFile) const;
    void restoreMatch(const QString& configFile, const QSettings* contest) const;
    // The match of an older server's state file, as a record to store.
    bool readStateFile(const QString& file, MatchRecord* record, QString* error) const;

    tarnvik::HttpListener* listener = nullptr;
};

#endif // STARTUP_STARTUP_H
