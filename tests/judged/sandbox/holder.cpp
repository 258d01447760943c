// A judge that holds a sandbox with a run that does not end, for
// tst_Sandbox::judgeDeathEndsTheSandbox, which kills it.
//
// Usage: holder <scratch> <helpers> <progrun> <sandboxagent> <marker>
// The run creates <scratch>/started once it is under way.

#include "sandbox.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 6)
        return 2;
    SandboxConfig config;
    config.scratchDir = arguments.at(1);
    config.binds.append({arguments.at(2), QStringLiteral("/helpers"), false});
    config.tools.runnerPath = arguments.at(3);
    config.tools.agentPath = arguments.at(4);
    Sandbox sandbox(config);
    QString error;
    if (!sandbox.open(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    SandboxRun run;
    run.argv = QStringList{"/helpers/idler", arguments.at(5), "started"};
    run.limits.timeLimitMs = 120000;
    sandbox.run(run);
    return 0;
}
