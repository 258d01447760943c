// A service whose hooks report every call on standard output, so tests can
// watch the service host drive them from outside.

#include "service.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

void report(const QString& line)
{
    // The flush after each line lets a parent reading the pipe see every call as it happens.
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

class ServiceProbe : public Service<QCoreApplication>
{
public:
    ServiceProbe(int argc, char** argv)
        : Service<QCoreApplication>(argc, argv, QStringLiteral("ServiceProbe"))
    {
    }

protected:
    void start() override
    {
        // Reports the arguments after the program name, joined by single spaces.
        report(QStringLiteral("start ")
               + QCoreApplication::arguments().mid(1).join(QLatin1Char(' ')));
        // With PROBE_EXIT_CODE set, the probe asks the event loop to end with that code right
        // after start.
        if (qEnvironmentVariableIsSet("PROBE_EXIT_CODE"))
            QCoreApplication::exit(qEnvironmentVariableIntValue("PROBE_EXIT_CODE"));
    }
    void stop() override { report(QStringLiteral("stop")); }
    void pause() override { report(QStringLiteral("pause")); }
    void resume() override { report(QStringLiteral("resume")); }
    void processCommand(int code) override { report(QStringLiteral("command %1").arg(code)); }
};

} // namespace

int main(int argc, char* argv[])
{
    ServiceProbe probe(argc, argv);
    return probe.exec();
}
