#include "programrunner.h"
#include "runneroptions.h"

#include <QCoreApplication>
#include <QDebug>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ProgramRunner"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.3"));

    RunnerOptions options;
    options.parse(app);
    if (!options.hasProgram()) {
        qCritical() << "No program specified. Use --help for usage.";
        return 2;
    }

    ProgramRunner runner(options);
    // Queued, so that the loop is surely running when it is asked to end.
    QObject::connect(&runner, &ProgramRunner::finished, &app, &QCoreApplication::exit,
                     Qt::QueuedConnection);
    if (!runner.start())
        return 2;
    return app.exec();
}
