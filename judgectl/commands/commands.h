#ifndef JUDGECTL_COMMANDS_H
#define JUDGECTL_COMMANDS_H

class CommandLine;

// Each adds its commands to the tool's command line, in the order the
// general help lists them.
void addInitCommand(CommandLine& commandLine);
void addProblemCommands(CommandLine& commandLine);
void addMatchCommands(CommandLine& commandLine);
void addUserCommands(CommandLine& commandLine);
void addCompilerCommands(CommandLine& commandLine);
void addSettingsCommands(CommandLine& commandLine);
void addRejudgeCommand(CommandLine& commandLine);
void addResultsCommands(CommandLine& commandLine);

// Within addProblemCommands.
void addProblemImportCommand(CommandLine& commandLine);

#endif // JUDGECTL_COMMANDS_H
