/*
 * Gives a command's run function its parsed options and arguments, checked integer options, the
 * judge database and error reporting. fail and usageError print through Console and return the
 * exit status a run function can pass on.
 */
#include "commandcontext.h"

#include "command.h"
#include "console.h"
#include "judgedb.h"
#include "settingsstore.h"

#include <QCommandLineParser>

CommandContext::CommandContext(const QCommandLineParser& parser, const QStringList& arguments,
                               const QString& commandName)
    : m_parser(parser),
      m_arguments(arguments),
      m_commandName(commandName)
{
}

bool CommandContext::isSet(const QString& option) const
{
    return m_parser.isSet(option);
}

QString CommandContext::value(const QString& option) const
{
    return m_parser.value(option);
}

bool CommandContext::intOption(const QString& option, int min, int max,
                               std::optional<int>* value) const
{
    // The value is reset first, so an option that is absent leaves the caller with no value and
    // true.
    value->reset();
    if (!isSet(option))
        return true;
    bool ok = false;
    const QString text = this->value(option);
    // The text is parsed as a 64-bit number, so text beyond int's range, such as "5000000000",
    // fails the range check instead of wrapping.
    const qlonglong number = text.toLongLong(&ok);
    if (!ok || number < min || number > max) {
        // The status that usageError returns is dropped; false tells the caller to stop.
        usageError(QStringLiteral("--%1 takes a whole number from %2 to %3, not \"%4\"")
                       .arg(option)
                       .arg(min)
                       .arg(max)
                       .arg(text));
        return false;
    }
    *value = int(number);
    return true;
}

QString CommandContext::databasePath(QString* error) const
{
    // --db takes precedence over the settings store. error is written only when the store names no
    // database, and the path returned is then empty.
    if (isSet(QStringLiteral("db")))
        return value(QStringLiteral("db"));
    const SettingsStore store;
    const QString path = store.databasePath();
    if (path.isEmpty())
        *error = QStringLiteral("no judge database: the settings store %1 names none; create one "
                                "with 'judgectl init FILE' or give --db FILE")
                     .arg(store.fileName());
    return path;
}

bool CommandContext::openDatabase(JudgeDb* db) const
{
    QString error;
    const QString path = databasePath(&error);
    if (path.isEmpty() || !db->open(path, &error)) {
        // fail's ExitFailure is dropped here as well; callers see only false.
        fail(error);
        return false;
    }
    return true;
}

int CommandContext::fail(const QString& message) const
{
    Console::error(message);
    return ExitFailure;
}

int CommandContext::usageError(const QString& message) const
{
    Console::error(QStringLiteral("%1 (see 'judgectl %2 --help')").arg(message, m_commandName));
    return ExitUsage;
}
