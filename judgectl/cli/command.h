#ifndef JUDGECTL_COMMAND_H
#define JUDGECTL_COMMAND_H

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class CommandContext;

// Exit statuses of every command.
enum ExitStatus : int {
    ExitSuccess = 0,
    ExitFailure = 1, // the command could not do its work; nothing was changed
    ExitUsage = 2,   // the command line itself was wrong
};

// One command of the tool: the words that name it ("problem", "import"),
// what it takes, its help text and the function that does the work.
struct Command
{
    QStringList words;
    QString argumentSyntax; // e.g. "PATH... [--id N]", shown after the words
    QString summary;        // one line for the list of commands
    QString description;    // the rest of its --help text
    QList<QCommandLineOption> options;
    int minArguments = 0;
    int maxArguments = 0; // -1: no upper bound
    std::function<int(CommandContext&)> run;

    // A command that takes exactly `arguments` arguments and no options
    // yet; the caller may add a description and options.
    static Command withArguments(const QStringList& words, const QString& argumentSyntax,
                                 const QString& summary, int arguments,
                                 std::function<int(CommandContext&)> run)
    {
        Command command;
        command.words = words;
        command.argumentSyntax = argumentSyntax;
        command.summary = summary;
        command.minArguments = arguments;
        command.maxArguments = arguments;
        command.run = std::move(run);
        return command;
    }
};

#endif // JUDGECTL_COMMAND_H
