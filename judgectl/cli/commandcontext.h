#ifndef JUDGECTL_COMMANDCONTEXT_H
#define JUDGECTL_COMMANDCONTEXT_H

#include <QString>
#include <QStringList>

#include <optional>

class QCommandLineParser;
class JudgeDb;

// What a running command sees of its command line, plus the doors every
// command shares: the judge database and the way failures are reported.
class CommandContext
{
public:
    CommandContext(const QCommandLineParser& parser, const QStringList& arguments,
                   const QString& commandName);

    const QStringList& arguments() const { return m_arguments; }
    QString argument(int index) const { return m_arguments.value(index); }
    bool isSet(const QString& option) const;
    QString value(const QString& option) const;

    // A whole-number option within [min, max]; nullopt when it is not
    // given. False (with the error printed) when it is malformed.
    bool intOption(const QString& option, int min, int max, std::optional<int>* value) const;

    // The database named by --db, else by the settings store; empty (with
    // a reason) when neither names one.
    QString databasePath(QString* error) const;
    // Opens that database; prints the reason and returns false on failure.
    bool openDatabase(JudgeDb* db) const;

    // Prints the message as an error and returns ExitFailure.
    int fail(const QString& message) const;
    // Prints the message with a pointer to --help and returns ExitUsage.
    int usageError(const QString& message) const;

private:
    const QCommandLineParser& m_parser;
    QStringList m_arguments;
    QString m_commandName;
};

#endif // JUDGECTL_COMMANDCONTEXT_H
