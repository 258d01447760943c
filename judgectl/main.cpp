// judgectl: the organiser's tool of the judge. See README "Run your own
// contest" and `judgectl --help`.
#include "commandline.h"
#include "commands.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    CommandLine commandLine;
    addInitCommand(commandLine);
    addProblemCommands(commandLine);
    addMatchCommands(commandLine);
    addUserCommands(commandLine);
    addCompilerCommands(commandLine);
    addSettingsCommands(commandLine);
    addResultsCommands(commandLine);
    addRejudgeCommand(commandLine);
    return commandLine.run(app.arguments().mid(1));
}
