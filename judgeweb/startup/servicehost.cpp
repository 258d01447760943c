/*
 * Interprets a service program's command line and runs it. exec() looks only at the first
 * argument. Install, uninstall and status go through SystemdUnit, while terminate, pause, resume
 * and command become one-line requests through ControlClient. Console and service mode build the
 * application through the subclass's factory. In service mode a ControlServer and a SignalWatcher
 * are created after the application and routed to the hooks, and start() is posted to run first.
 * Once the loop ends, both are destroyed before the application.
 */
#include "servicehost.h"

#include "controlclient.h"
#include "controlserver.h"
#include "controlsocketpath.h"
#include "signalwatcher.h"
#include "systemdunit.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace {

const char usageText[] =
    "\n%s -[i|u|e|t|p|r|c|v|h]\n"
    "\t-i(nstall) [account] [password]\t: Install the service, optionally using given account and password\n"
    "\t-u(ninstall)\t: Uninstall the service.\n"
    "\t-e(xec)\t\t: Run as a regular application. Useful for debugging.\n"
    "\t-t(erminate)\t: Stop the service.\n"
    "\t-p(ause)\t: Pause the service.\n"
    "\t-r(esume)\t: Resume a paused service.\n"
    "\t-c(ommand) num\t: Send command code num to the service.\n"
    "\t-v(ersion)\t: Print version and status information.\n"
    "\t-h(elp)   \t: Show this help\n"
    "\tNo arguments\t: Start the service.\n";

QStringList argumentList(int argc, char** argv)
{
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
}

QByteArray local(const QString& text)
{
    return text.toLocal8Bit();
}

// The running executable, resolved; argv[0] may be relative or a link.
QString executablePath(const QString& invokedAs)
{
    // /proc/self/exe names the binary actually running. Only when it cannot be resolved is argv[0]
    // used, made absolute against the current directory.
    const QString resolved = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return resolved.isEmpty() ? QFileInfo(invokedAs).absoluteFilePath() : resolved;
}

bool isOption(const QString& argument, const char* shortForm, const char* longForm)
{
    // Only exact matches count, so "--install" or "-I" matches no option and starts the service.
    return argument == QLatin1String(shortForm) || argument == QLatin1String(longForm);
}

} // namespace

ServiceHost::ServiceHost(int argc, char** argv, const QString& name)
    : args(argumentList(argc, argv)),
      rawArgs(argv, argv + argc),
      name(name)
{
}

ServiceHost::~ServiceHost() = default;

QString ServiceHost::serviceName() const
{
    return name;
}

QString ServiceHost::serviceDescription() const
{
    return description;
}

void ServiceHost::setServiceDescription(const QString& text)
{
    description = text;
}

ServiceHost::StartupType ServiceHost::startupType() const
{
    return type;
}

void ServiceHost::setStartupType(StartupType startupType)
{
    type = startupType;
}

// The hooks other than start() do nothing unless a subclass overrides them.
void ServiceHost::stop()
{
}

void ServiceHost::pause()
{
}

void ServiceHost::resume()
{
}

void ServiceHost::processCommand(int)
{
}

int ServiceHost::exec()
{
    // A missing first argument gives an empty string, which matches no option and leads to
    // runService().
    const QString option = args.value(1);
    if (isOption(option, "-i", "-install"))
        return install(args.value(2), args.value(3));
    if (isOption(option, "-u", "-uninstall"))
        return uninstall();
    if (isOption(option, "-v", "-version"))
        return printVersion();
    if (isOption(option, "-e", "-exec"))
        return runConsole();
    if (isOption(option, "-t", "-terminate"))
        return terminate();
    if (isOption(option, "-p", "-pause"))
        return sendRequest("pause");
    if (isOption(option, "-r", "-resume"))
        return sendRequest("resume");
    // A missing or non-numeric code converts to 0. "-c 7" sends "command 7", and "-c x" sends
    // "command 0".
    if (isOption(option, "-c", "-command"))
        return sendRequest("command " + QByteArray::number(args.value(2).toInt()));
    if (isOption(option, "-h", "-help"))
        return printHelp();
    return runService();
}

int ServiceHost::install(const QString& account, const QString& password) const
{
    const SystemdUnit unit(name);
    // A unit that already exists is reported with exit code 0; only a failed install returns -1.
    if (unit.isInstalled()) {
        std::fprintf(stderr, "The service %s is already installed\n", local(name).constData());
        return 0;
    }
    const QString program = executablePath(args.value(0));
    if (!unit.install(description, program, account, type == AutoStartup)) {
        std::fprintf(stderr, "The service %s could not be installed\n", local(name).constData());
        return -1;
    }
    std::printf("The service %s has been installed under: %s\n", local(name).constData(),
                local(program).constData());
    // systemd switches to the account without a password, and a password
    // must not sit in a world-readable unit file, so it is dropped.
    if (!password.isEmpty())
        std::fprintf(stderr, "The password is not needed on this system and has not been stored\n");
    return 0;
}

int ServiceHost::uninstall() const
{
    const SystemdUnit unit(name);
    if (!unit.isInstalled()) {
        std::fprintf(stderr, "The service %s is not installed\n", local(name).constData());
        return 0;
    }
    if (!unit.uninstall()) {
        std::fprintf(stderr, "The service %s could not be uninstalled\n", local(name).constData());
        return -1;
    }
    std::printf("The service %s has been uninstalled.\n", local(name).constData());
    return 0;
}

int ServiceHost::printVersion() const
{
    const bool installed = SystemdUnit(name).isInstalled();
    // The service counts as running only if it answers "ping" with "ok" within the client's
    // timeout. Any failure, including a missing socket, reads as not running.
    const bool running = ControlClient(controlSocketPath(name)).send("ping");
    std::printf("The service\n\t%s\n\t%s\n\n", local(name).constData(),
                local(args.value(0)).constData());
    std::printf("is %s", installed ? "installed" : "not installed");
    std::printf(" and %s\n\n", running ? "running" : "not running");
    return 0;
}

int ServiceHost::printHelp() const
{
    std::printf(usageText, local(args.value(0)).constData());
    return 0;
}

int ServiceHost::terminate() const
{
    ControlClient client(controlSocketPath(name));
    // qErrnoWarning turns the client's errno-style code into the system's error text. The exit
    // code stays 0 either way.
    if (!client.send("stop"))
        qErrnoWarning(client.errorCode(), "The service could not be stopped.");
    return 0;
}

int ServiceHost::sendRequest(const QByteArray& request) const
{
    // Pause, resume and command report nothing, whether or not a service
    // received them.
    ControlClient(controlSocketPath(name)).send(request);
    return 0;
}

int ServiceHost::runConsole()
{
    // Index 1 is the "-e" option itself. It is dropped so that the application never sees it.
    if (!prepareApplication(1)) {
        qErrnoWarning("The service could not be executed.");
        return -1;
    }
    scheduleStart();
    const int code = executeApplication();
    releaseApplication();
    return code;
}

int ServiceHost::runService()
{
    // -1 matches no index, so every argument is passed on.
    if (!prepareApplication(-1)) {
        std::fprintf(stderr, "The service %s could not start\n", local(name).constData());
        return -4;
    }
    // Created only once the application exists, because its server socket relies on the
    // application's event dispatcher. open() fails when another instance holds the lock or the
    // socket cannot be made.
    std::unique_ptr<ControlServer> control(new ControlServer(controlSocketPath(name)));
    if (!control->open()) {
        qWarning("%s", qPrintable(control->errorString()));
        std::fprintf(stderr, "The service %s could not start\n", local(name).constData());
        control.reset();
        releaseApplication();
        return -4;
    }
    // With the application as context, each lambda runs in the application's thread and is
    // disconnected when the application is destroyed.
    QObject* context = application.get();
    QObject::connect(control.get(), &ControlServer::stopRequested, context,
                     [this] { requestStop(); });
    QObject::connect(control.get(), &ControlServer::pauseRequested, context, [this] { pause(); });
    QObject::connect(control.get(), &ControlServer::resumeRequested, context, [this] { resume(); });
    QObject::connect(control.get(), &ControlServer::commandRequested, context,
                     [this](int code) { processCommand(code); });
    // A SIGTERM or SIGINT leads to the same requestStop() as a "stop" request.
    std::unique_ptr<SignalWatcher> watcher(new SignalWatcher);
    QObject::connect(watcher.get(), &SignalWatcher::terminationRequested, context,
                     [this] { requestStop(); });
    if (!watcher->isWatching()) {
        // Without the watcher SIGTERM and SIGINT end the process at once:
        // no stop hook, no flushed log. Whoever runs the service must know.
        qWarning("ServiceHost: %s; SIGTERM and SIGINT will end the service without an orderly "
                 "stop; stop it with -t instead",
                 qPrintable(watcher->errorString()));
    }

    scheduleStart();
    // 0 after an orderly stop; a start that failed ends the loop with its
    // own status, which the service manager should see.
    const int code = executeApplication();
    // The channel is given up only after the event loop has ended, so a
    // new instance cannot start while this one is still stopping.
    watcher.reset();
    // Both helpers are gone before the application they were created under is destroyed.
    control.reset();
    releaseApplication();
    return code;
}

void ServiceHost::scheduleStart()
{
    // A posted call runs first once the event loop begins, before any
    // control request or signal that may already be waiting.
    QMetaObject::invokeMethod(
        application.get(), [this] { start(); }, Qt::QueuedConnection);
}

// Builds a fresh argv from rawArgs without one index and ends it with a null pointer, as C's argv
// is. For "prog -e x" with index 1 this gives appArgc 2: "prog", "x". These are members because
// QCoreApplication keeps referring to argc and argv while it lives.
bool ServiceHost::prepareApplication(int skippedArgument)
{
    appArgv.clear();
    for (int i = 0; i < static_cast<int>(rawArgs.size()); ++i) {
        if (i != skippedArgument)
            appArgv.push_back(rawArgs[static_cast<size_t>(i)]);
    }
    appArgc = static_cast<int>(appArgv.size());
    appArgv.push_back(nullptr);
    // Cleared so that a new run can stop again.
    stopping = false;
    application.reset(createApplication(appArgc, appArgv.data()));
    // A factory that returns null makes both run modes fail.
    return application != nullptr;
}

void ServiceHost::releaseApplication()
{
    // Everything start() parented to the application dies here.
    application.reset();
}

void ServiceHost::requestStop()
{
    // A second stop, such as a signal arriving after a stop request, is ignored so that stop()
    // runs once. quit() only makes the event loop return, and its code then comes back from
    // executeApplication().
    if (stopping)
        return;
    stopping = true;
    stop();
    QCoreApplication::quit();
}
