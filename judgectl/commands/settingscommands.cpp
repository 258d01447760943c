/*
 * Implements the "settings show" and "settings set" commands on the settings store. show prints
 * the store's file name, then the five general keys with their stored value or their default, then
 * every other key the store holds. set drops a leading "General/" from the key and checks the
 * value through checkValue. The checks are: an admin name must pass the user name rules,
 * match_mode and interval_second take whole numbers from 0, and a database must open and is kept
 * as an absolute path. Only a valid value is written under the general group and saved, and the
 * note printed afterwards says what was stored.
 */
#include "commandcontext.h"
#include "commandline.h"
#include "commands.h"
#include "console.h"
#include "judgedb.h"
#include "matchmode.h"
#include "settingskeys.h"
#include "settingsstore.h"
#include "usernamerules.h"
#include "usertable.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

namespace Keys = SettingsKeys;

namespace {

// The keys of group "General" everyone reads, with their defaults.
const QList<QPair<QString, QVariant>>& generalKeys()
{
    // Built once on first call, and its order is the order show prints. The keys carry no group,
    // so containsGeneral and general take them as they are. max judging threads is shown, but
    // checkValue has no branch for it, so set refuses it as an unknown key.
    static const QList<QPair<QString, QVariant>> keys = {
        {QLatin1String(Keys::admin), QLatin1String(Keys::defaultAdmin)},
        {QLatin1String(Keys::database), QLatin1String(Keys::defaultDatabase)},
        {QLatin1String(Keys::matchMode), Keys::defaultMatchMode},
        {QLatin1String(Keys::intervalSecond), Keys::defaultIntervalSecond},
        {QLatin1String(Keys::maxJudgingThreads), Keys::defaultMaxJudgingThreads}};
    return keys;
}

// A key as the README and "settings set" name it: the general keys
// without the group Qt keeps them in ("admin", not "General/admin").
QString shownKey(const QString& key)
{
    // With group G, "G/admin" becomes "admin", and a key of any other group comes back unchanged.
    const QString general = QLatin1String(Keys::generalGroup) + QLatin1Char('/');
    return key.startsWith(general) ? key.mid(general.size()) : key;
}

QString text(const QVariant& value)
{
    // A string list prints on one line as "a, b". Every other type goes through toString.
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

int show(CommandContext&)
{
    const SettingsStore store;
    QTextStream& out = Console::out();
    out << "# " << store.fileName() << '\n';
    // Holds the full "group/key" form of each general key, because allKeys reports keys that way.
    // The second loop skips these so no key prints twice.
    QStringList shown;
    for (const auto& key : generalKeys()) {
        shown.append(QLatin1String(Keys::generalGroup) + QLatin1Char('/') + key.first);
        // An unset key prints the default the programs fall back to, marked by a trailing comment,
        // so stored values and defaults can be told apart.
        if (store.containsGeneral(key.first))
            out << key.first << '=' << text(store.general(key.first)) << '\n';
        else
            out << key.first << '=' << text(key.second) << "\t# not set: the default\n";
    }
    // Prints every remaining key, including keys of other groups. Only general-group keys lose
    // their prefix.
    for (const QString& key : store.allKeys()) {
        if (!shown.contains(key))
            out << shownKey(key) << '=' << text(store.value(key)) << '\n';
    }
    return ExitSuccess;
}

bool checkAdmin(const CommandContext& context, const QString& name, QString* error)
{
    // The empty name is tested here because checkAdmin refuses it itself.
    if (name.isEmpty() || isIllegalUserName(name)) {
        *error = QStringLiteral("\"%1\" cannot be a user name").arg(name);
        return false;
    }
    JudgeDb db;
    QString dbError;
    bool exists = false;
    const QString path = context.databasePath(&dbError);
    // The user lookup is only advisory. If the database path cannot be found, the file will not
    // open or the lookup fails, the name is still accepted with no message. Only a successful
    // lookup that finds no such user prints a warning.
    if (!path.isEmpty() && db.open(path, &dbError)
        && UserTable(db.connection()).exists(name, &exists, &dbError) && !exists)
        Console::warning(
            QStringLiteral("there is no user %1 yet (judgectl user add %1)").arg(name));
    return true;
}

bool checkNumber(const QString& key, const QString& value, int min, QVariant* result,
                 QString* error)
{
    bool ok = false;
    // toInt fails on text that is not a number or does not fit an int. With min 0, "5" stores the
    // int 5, while "-1" and "abc" both fail.
    const int number = value.toInt(&ok);
    if (!ok || number < min) {
        *error = QStringLiteral("%1 takes a whole number from %2 on, not \"%3\"")
                     .arg(key)
                     .arg(min)
                     .arg(value);
        return false;
    }
    *result = number;
    return true;
}

bool checkDatabase(const QString& value, QVariant* result, QString* error)
{
    // A relative path is resolved against the current directory, so the stored value still points
    // at the same file for programs started elsewhere. The file must open as a judge database
    // before it is stored.
    const QString absolute = QFileInfo(value).absoluteFilePath();
    JudgeDb db;
    if (!db.open(absolute, error))
        return false;
    *result = absolute;
    return true;
}

// Any value other than Acm or Noi reads as training, and set accepts such values.
QString meaningOfMatchMode(int mode)
{
    if (mode == MatchMode::Acm)
        return QStringLiteral(
            "accepted-or-not (ACM) contest: judging stops at the first failed test");
    if (mode == MatchMode::Noi)
        return QStringLiteral("olympiad (NOI) contest: results hidden while the match runs");
    return QStringLiteral("training: the best scores are summed");
}

// UnknownKey is kept apart from Invalid so set can answer with a usage error rather than a plain
// failure.
enum class Check { Valid, Invalid, UnknownKey };

// The value to store for a key, checked.
Check checkValue(const CommandContext& context, const QString& key, const QString& value,
                 QVariant* stored, QString* error)
{
    bool ok = false;
    // The raw text goes into stored even when checkAdmin fails. set only saves it when the result
    // is Valid.
    if (key == QLatin1String(Keys::admin)) {
        ok = checkAdmin(context, value, error);
        *stored = value;
    } else if (key == QLatin1String(Keys::matchMode)
               || key == QLatin1String(Keys::intervalSecond)) {
        // Both keys share the from-0 check. A match_mode outside the known modes is accepted and
        // means training.
        ok = checkNumber(key, value, 0, stored, error);
    } else if (key == QLatin1String(Keys::database)) {
        ok = checkDatabase(value, stored, error);
    } else {
        return Check::UnknownKey;
    }
    return ok ? Check::Valid : Check::Invalid;
}

int set(CommandContext& context)
{
    QString key = context.argument(0);
    // Only a leading "General/" is removed, so "General/admin" and "admin" name the same key.
    key.remove(QRegularExpression(QStringLiteral("^General/")));
    QVariant stored;
    QString error;
    switch (checkValue(context, key, context.argument(1), &stored, &error)) {
    case Check::UnknownKey:
        return context.usageError(QStringLiteral("\"%1\" cannot be set here; the keys are admin, "
                                                 "match_mode, interval_second and database")
                                      .arg(key));
    case Check::Invalid:
        return context.fail(error);
    case Check::Valid:
        break;
    }
    // The store is opened only after the check passes, so a refused value never changes the file.
    // A failed save is reported as a failure.
    SettingsStore store;
    store.setGeneral(key, stored);
    if (!store.save(&error))
        return context.fail(error);
    // Only match_mode gets a meaning appended. For example, a value that is neither Acm nor Noi
    // adds " (training: the best scores are summed)".
    const QString meaning = key == QLatin1String(Keys::matchMode)
                                ? QStringLiteral(" (") + meaningOfMatchMode(stored.toInt()) + ')'
                                : QString();
    Console::note(QStringLiteral("%1=%2%3; judgeweb and judged read the settings when they start")
                      .arg(key, text(stored), meaning));
    return ExitSuccess;
}

} // namespace

// set requires exactly two arguments. show takes none.
void addSettingsCommands(CommandLine& commandLine)
{
    Command showCommand;
    showCommand.words = QStringList{QStringLiteral("settings"), QStringLiteral("show")};
    showCommand.summary = QStringLiteral("print every key of the settings store");
    showCommand.description = QStringLiteral(
        "Prints KEY=VALUE lines; the general keys that are not set show the default the\n"
        "programs use.");
    showCommand.run = show;
    commandLine.add(showCommand);

    Command setCommand;
    setCommand.words = QStringList{QStringLiteral("settings"), QStringLiteral("set")};
    setCommand.argumentSyntax = QStringLiteral("KEY VALUE");
    setCommand.summary = QStringLiteral("set admin, match_mode, interval_second or database");
    setCommand.description = QStringLiteral(
        "admin            the administrator's user name\n"
        "match_mode       2 accepted-or-not (ACM) contest, 3 olympiad (NOI), other: training\n"
        "interval_second  seconds a user waits between two submissions\n"
        "database         the judge database file (stored as an absolute path)");
    setCommand.minArguments = 2;
    setCommand.maxArguments = 2;
    setCommand.run = set;
    commandLine.add(setCommand);
}
