#ifndef STARTUP_SERVICEHOST_H
#define STARTUP_SERVICEHOST_H

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QCoreApplication;

// Runs a program as a long-lived service and interprets its command line.
//
// A subclass supplies the hooks (start, stop, pause, resume, command), the
// application factory and the event-loop runner; exec() decides from the
// first argument whether to install or remove the systemd unit, report
// status, send a request to a running instance, or run the server itself,
// either in console mode ("-e") or in service mode (anything else).
//
// In service mode the program stays in the foreground, as a systemd service
// of type simple: it owns a local control socket named after the service
// (so a second instance cannot start), and SIGTERM, SIGINT or a stop
// request on that socket run the stop hook and end the event loop.
class ServiceHost
{
public:
    enum StartupType { AutoStartup, ManualStartup };

    ServiceHost(int argc, char** argv, const QString& name);
    virtual ~ServiceHost();

    ServiceHost(const ServiceHost&) = delete;
    ServiceHost& operator=(const ServiceHost&) = delete;

    QString serviceName() const;
    QString serviceDescription() const;
    void setServiceDescription(const QString& description);
    StartupType startupType() const;
    void setStartupType(StartupType type);

    // Interprets the command line and returns the process exit code.
    int exec();

protected:
    virtual void start() = 0;
    virtual void stop();
    virtual void pause();
    virtual void resume();
    virtual void processCommand(int code);

    // Creates the application object; the host owns and destroys it.
    virtual QCoreApplication* createApplication(int& argc, char** argv) = 0;
    // Runs the application's event loop and returns its exit code.
    virtual int executeApplication() = 0;

private:
    int install(const QString& account, const QString& password) const;
    int uninstall() const;
    int printVersion() const;
    int printHelp() const;
    int terminate() const;
    int sendRequest(const QByteArray& request) const;
    int runConsole();
    int runService();
    bool prepareApplication(int skippedArgument);
    void scheduleStart();
    void releaseApplication();
    void requestStop();

    const QStringList args;
    std::vector<char*> rawArgs;
    std::vector<char*> appArgv;
    int appArgc = 0;
    std::unique_ptr<QCoreApplication> application;
    QString name;
    QString description;
    StartupType type = ManualStartup;
    bool stopping = false;
};

#endif // STARTUP_SERVICEHOST_H
