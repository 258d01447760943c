/*
 * Turns the tool's argument list into one registered command and runs it, or prints help. run()
 * first splits the arguments into global options, up to two command words and the rest. find()
 * then matches the words against the commands in the order add() stored them, and runCommand()
 * builds a fresh QCommandLineParser from the command's options plus the shared --db and --help,
 * checks the argument count and hands a CommandContext to the command. When no command matches,
 * run() chooses between general help, the help of a word group and an error. The help texts are
 * built from the same Command records that are run.
 */
#include "commandline.h"

#include "commandcontext.h"
#include "console.h"
#include "settingsstore.h"

#include <QCommandLineParser>
#include <QTextStream>

namespace {

// Built anew at each use, so runCommand, commandHelp and generalHelp all share one definition of
// --db; it takes a value named FILE.
QCommandLineOption databaseOption()
{
    return QCommandLineOption(QStringLiteral("db"),
                              QStringLiteral("the judge database (default: the file the settings "
                                             "store names as \"database\")"),
                              QStringLiteral("FILE"));
}

// Short name h and long name help; optionTable prints the one-letter name with a single dash,
// giving "-h, --help".
QCommandLineOption helpOption()
{
    return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                              QStringLiteral("show this help"));
}

// Used by split only for arguments before the command words, where -h and --help are let through
// as leading options.
bool isHelp(const QString& argument)
{
    return argument == QLatin1String("-h") || argument == QLatin1String("--help");
}

} // namespace

// Order of adding matters: find returns the first command whose words are a prefix of the typed
// words, and generalHelp lists commands in this order.
void CommandLine::add(const Command& command)
{
    m_commands.append(command);
}

// Only the global options may stand before the command words; a command's
// own options follow its words.
bool CommandLine::split(const QStringList& arguments, Split* split, QString* error)
{
    // Example: [--db, x.db, match, set, 1001, 1002] gives leadingOptions [--db, x.db], words
    // [match, set] and rest [1001, 1002]; [init, new.db] gives words [init, new.db] and an empty
    // rest.
    int i = 0;
    while (i < arguments.size() && arguments.at(i).startsWith(QLatin1Char('-'))) {
        const QString& argument = arguments.at(i);
        // A separate --db consumes the next argument as its file, even when that argument begins
        // with a dash; a --db at the very end fails.
        if (argument == QLatin1String("--db")) {
            if (i + 1 >= arguments.size()) {
                *error = QStringLiteral("--db needs a file name");
                return false;
            }
            split->leadingOptions << argument << arguments.at(i + 1);
            i += 2;
        } else if (argument.startsWith(QLatin1String("--db=")) || isHelp(argument)) {
            split->leadingOptions << argument;
            ++i;
        } else {
            *error = QStringLiteral("unknown option %1 before the command").arg(argument);
            return false;
        }
    }
    // Collects at most two words and stops early at the first argument that begins with a dash, so
    // options after a one-word command stay in rest.
    for (; i < arguments.size() && split->words.size() < 2; ++i) {
        if (arguments.at(i).startsWith(QLatin1Char('-')))
            break;
        split->words << arguments.at(i);
    }
    split->rest = arguments.mid(i);
    return true;
}

// A command matches when its words are a prefix of the typed ones. With [compilers, list] typed, a
// one-word command [compilers] added earlier would win and receive list as its argument; wordCount
// is written only on a match.
const Command* CommandLine::find(const QStringList& words, int* wordCount) const
{
    for (const Command& command : m_commands) {
        if (command.words.size() <= words.size()
            && words.mid(0, command.words.size()) == command.words) {
            *wordCount = command.words.size();
            return &command;
        }
    }
    return nullptr;
}

// Every command whose first word equals firstWord, in the order added; an empty result tells run
// that the word starts no group.
QList<const Command*> CommandLine::group(const QString& firstWord) const
{
    QList<const Command*> commands;
    for (const Command& command : m_commands) {
        if (command.words.value(0) == firstWord)
            commands.append(&command);
    }
    return commands;
}

int CommandLine::run(const QStringList& arguments) const
{
    Split parts;
    QString error;
    if (!split(arguments, &parts, &error)) {
        Console::error(error + QStringLiteral(" (see 'judgectl --help')"));
        return ExitUsage;
    }
    int wordCount = 0;
    // Example: with words [init, new.db], the command init matches with wordCount 1 and new.db
    // moves to the front of rest.
    const Command* command = find(parts.words, &wordCount);
    if (command) {
        // A second word that is not part of the command is its first argument.
        parts.rest = parts.words.mid(wordCount) + parts.rest;
        return runCommand(*command, parts);
    }
    // Help may be asked for before or after the words; only a found command reaches its own
    // parser, so here the flags are looked up by hand.
    const bool wantsHelp = parts.leadingOptions.contains(QStringLiteral("--help"))
                           || parts.leadingOptions.contains(QStringLiteral("-h"))
                           || parts.rest.contains(QStringLiteral("--help"))
                           || parts.rest.contains(QStringLiteral("-h"));
    if (parts.words.isEmpty() && wantsHelp) {
        Console::out() << generalHelp();
        return ExitSuccess;
    }
    // A known group word: "match --help" prints the group's help and succeeds, while "match" alone
    // or "match foo" prints an error plus the group's help on standard error and returns
    // ExitUsage.
    if (!parts.words.isEmpty() && !group(parts.words.first()).isEmpty()) {
        if (parts.words.size() == 1 && wantsHelp) {
            Console::out() << groupHelp(parts.words.first());
            return ExitSuccess;
        }
        const QString what = parts.words.size() > 1
                                 ? QStringLiteral("unknown command '%1'").arg(parts.words.join(' '))
                                 : QStringLiteral("'%1' needs a command").arg(parts.words.first());
        Console::error(what);
        Console::err() << groupHelp(parts.words.first());
        return ExitUsage;
    }
    // With no words and no help asked for, only the general help is printed, on standard error,
    // and the status is still ExitUsage.
    if (!parts.words.isEmpty())
        Console::error(QStringLiteral("unknown command '%1'").arg(parts.words.first()));
    Console::err() << generalHelp();
    return ExitUsage;
}

int CommandLine::runCommand(const Command& command, const Split& split) const
{
    const QString name = command.words.join(QLatin1Char(' '));
    // A new parser per run, holding the command's own options plus --db and --help, so leading
    // options taken apart by split are parsed again here together with rest. ParseAsLongOptions
    // reads a single-dash word such as -db as a long option.
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(command.options);
    parser.addOption(databaseOption());
    parser.addOption(helpOption());
    // This first context has no arguments; it serves only to report parse and count errors through
    // usageError, which uses the command's name.
    CommandContext context(parser, QStringList(), name);
    // QCommandLineParser::parse treats the first element as the program name, hence the leading
    // judgectl.
    if (!parser.parse(QStringList{QStringLiteral("judgectl")} + split.leadingOptions + split.rest))
        return context.usageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        Console::out() << commandHelp(command);
        return ExitSuccess;
    }
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() < command.minArguments)
        return context.usageError(QStringLiteral("too few arguments"));
    // A maxArguments below zero means no upper bound. Example: maxArguments 1 with positional [a,
    // b] reports b, the first argument past the limit.
    if (command.maxArguments >= 0 && arguments.size() > command.maxArguments)
        return context.usageError(
            QStringLiteral("unexpected argument \"%1\"").arg(arguments.at(command.maxArguments)));
    // The context handed to the command holds the positional arguments left after option parsing.
    CommandContext running(parser, arguments, name);
    return command.run(running);
}

// Two columns: the option names (- before one-letter names, -- before others) plus the value name,
// then the description. Passing -width to arg left-aligns the first column, padded to the widest
// entry; for "--db FILE" (9 characters) and "-h, --help" (10), each first column is padded to 10.
QString CommandLine::optionTable(const QList<QCommandLineOption>& options)
{
    QStringList left;
    int width = 0;
    for (const QCommandLineOption& option : options) {
        QStringList names;
        for (const QString& name : option.names())
            names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        QString text = names.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            text += QLatin1Char(' ') + option.valueName();
        left << text;
        width = qMax(width, text.size());
    }
    QString table;
    for (int i = 0; i < options.size(); ++i)
        table +=
            QStringLiteral("  %1  %2\n").arg(left.at(i), -width).arg(options.at(i).description());
    return table;
}

// Lists each command of the group with its full words, argument syntax and summary, in the order
// added.
QString CommandLine::groupHelp(const QString& firstWord) const
{
    QString help = QStringLiteral("Commands:\n");
    for (const Command* member : group(firstWord))
        help +=
            QStringLiteral("  judgectl %1 %2\n      %3\n")
                .arg(member->words.join(QLatin1Char(' ')), member->argumentSyntax, member->summary);
    return help + QStringLiteral("Each takes --help.\n");
}

// Static because it needs only the Command; the option table lists the command's own options
// first, then --db and --help.
QString CommandLine::commandHelp(const Command& command)
{
    QString help =
        QStringLiteral("Usage: judgectl [--db FILE] %1 %2\n\n%3\n")
            .arg(command.words.join(QLatin1Char(' ')), command.argumentSyntax, command.summary);
    if (!command.description.isEmpty())
        help += QLatin1Char('\n') + command.description + QLatin1Char('\n');
    help +=
        QStringLiteral("\nOptions:\n")
        + optionTable(command.options + QList<QCommandLineOption>{databaseOption(), helpOption()});
    return help;
}

// Lists every added command without the judgectl prefix, then the global options, the settings
// store's file name as SettingsStore reports it, and the meaning of the exit statuses.
QString CommandLine::generalHelp() const
{
    QString help = QStringLiteral(
        "Usage: judgectl [--db FILE] COMMAND [ARGUMENTS] [OPTIONS]\n\n"
        "The organiser's tool of the judge: creates the judge database, imports problems with\n"
        "their test data, sets the match's problems, keeps accounts, compilers and settings.\n\n"
        "Commands:\n");
    for (const Command& command : m_commands)
        help +=
            QStringLiteral("  %1 %2\n      %3\n")
                .arg(command.words.join(QLatin1Char(' ')), command.argumentSyntax, command.summary);
    help +=
        QStringLiteral("\nEvery command takes --help.\n\nOptions:\n")
        + optionTable({databaseOption(), helpOption()})
        + QStringLiteral(
              "\nSettings store: %1\n"
              "  (Qt's native settings of organisation \"Plumex\", application \"OrvakOJ\":\n"
              "  $XDG_CONFIG_HOME/Plumex/OrvakOJ.conf, by default ~/.config/Plumex/OrvakOJ.conf)\n"
              "Exit status: 0 done, 1 failed (nothing changed), 2 wrong command line.\n")
              .arg(SettingsStore().fileName());
    return help;
}
