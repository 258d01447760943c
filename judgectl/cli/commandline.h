#ifndef JUDGECTL_COMMANDLINE_H
#define JUDGECTL_COMMANDLINE_H

#include "command.h"

#include <QList>
#include <QStringList>

// The tool's command line: "judgectl [--db FILE] WORDS... ARGUMENTS [OPTIONS]".
// Finds the command named by the leading words, parses its options with
// QCommandLineParser, answers --help, checks the number of arguments and
// runs it.
class CommandLine
{
public:
    void add(const Command& command);

    // The arguments without the program name; returns the exit status.
    int run(const QStringList& arguments) const;

private:
    struct Split
    {
        QStringList leadingOptions; // global options before the words
        QStringList words;          // as typed, at most two
        QStringList rest;           // everything after the words
    };
    static bool split(const QStringList& arguments, Split* split, QString* error);

    const Command* find(const QStringList& words, int* wordCount) const;
    QList<const Command*> group(const QString& firstWord) const;
    int runCommand(const Command& command, const Split& split) const;

    QString generalHelp() const;
    QString groupHelp(const QString& firstWord) const;
    static QString commandHelp(const Command& command);
    static QString optionTable(const QList<QCommandLineOption>& options);

    QList<Command> m_commands;
};

#endif // JUDGECTL_COMMANDLINE_H
