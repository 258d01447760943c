/*
 * Implements the user commands: add, passwd, remove, disable, enable, import and list, each
 * working through UserTable on the judge database. add and passwd share one path: the password
 * comes from --password-file or is generated, it is hashed through Passwords::hashAll, the
 * database is opened and the change is made. A generated password is printed as NAME,PASSWORD only
 * after the change is stored. import generates and hashes every missing password before opening
 * the database. It then checks all entries and adds them inside one WriteTransaction, and prints
 * generated passwords only after the commit.
 */
#include "classlist.h"
#include "commandcontext.h"
#include "commandline.h"
#include "commands.h"
#include "console.h"
#include "judgedb.h"
#include "lookalike.h"
#include "passwords.h"
#include "settingskeys.h"
#include "settingsstore.h"
#include "usernamerules.h"
#include "usertable.h"

#include <QSet>
#include <QTextStream>

namespace {

// Used both when defining the option and when reading it, so the name is spelled once.
const QString passwordFileOption = QStringLiteral("password-file");

// The rules of the registration page, plus the one a tool needs beyond a
// form: a name cannot be empty. The look-alike rule of the administrator's
// name is the page's alone: the organiser makes that account here.
bool checkName(const QString& name, QString* error)
{
    // badUserNameCharacter is computed only to build the message, with position below 0 meaning
    // none was found.
    const UserNameProblem problem = userNameProblem(name, QString());
    const UserNameCharacter bad = badUserNameCharacter(name);
    // A space as the third character gives "character 3 is a space (U+0020)". The code point is
    // upper-case hex padded to four digits.
    const QString character =
        bad.position < 0
            ? QString()
            : QStringLiteral("character %1 is %2 (U+%3)")
                  .arg(bad.position + 1)
                  .arg(bad.codePoint == ' '
                           ? QStringLiteral("a space")
                           : QStringLiteral("\"%1\"").arg(QString::fromUcs4(&bad.codePoint, 1)))
                  .arg(QString::number(bad.codePoint, 16)
                           .toUpper()
                           .rightJustified(4, QLatin1Char('0')));
    // The empty test comes first, so its message wins over whatever userNameProblem says about "".
    if (name.isEmpty())
        *error = QStringLiteral("a user name cannot be empty");
    else if (problem == UserNameProblem::TooLong)
        *error = QStringLiteral("the user name \"%1\" has %2 characters; at most %3")
                     .arg(name)
                     .arg(name.toUcs4().size())
                     .arg(maxUserNameLength);
    else if (problem != UserNameProblem::None)
        *error = QStringLiteral("the user name \"%1\" has a character registration does not "
                                "allow: %2")
                     .arg(name, character);
    // Success is read from error being empty, so the caller must pass an empty string.
    return error->isEmpty();
}

// The password of --password-file, or a new one (then `generated` is set).
bool passwordFor(const CommandContext& context, QByteArray* password, bool* generated,
                 QString* error)
{
    *generated = !context.isSet(passwordFileOption);
    // The password is generated exactly when --password-file is absent. With the option, readFile
    // handles the path, including "-".
    if (*generated) {
        *password = Passwords::generate();
        return true;
    }
    return Passwords::readFile(context.value(passwordFileOption), password, error);
}

// The stored form of one password.
bool storedForm(const QByteArray& password, QByteArray* stored, QString* error)
{
    // Hashes a list of one element, so the failing index is not needed here.
    QList<QByteArray> forms;
    int index = 0;
    if (!Passwords::hashAll({password}, &forms, &index, error))
        return false;
    *stored = forms.first();
    return true;
}

void printGenerated(const QString& name, const QByteArray& password)
{
    // Called only after the account change is stored, so a printed password always belongs to a
    // stored account.
    Console::out() << name << ',' << QString::fromLatin1(password) << '\n';
}

int addUser(CommandContext& context)
{
    const QString name = context.argument(0);
    QString error;
    QByteArray password;
    bool generated = false;
    // The name is checked before the slow hash and the database work. A bad name is reported as a
    // usage error.
    if (!checkName(name, &error))
        return context.usageError(error);
    QByteArray stored;
    // Hashing finishes before the database is opened.
    if (!passwordFor(context, &password, &generated, &error)
        || !storedForm(password, &stored, &error))
        return context.fail(error);
    JudgeDb db;
    if (!context.openDatabase(&db))
        return ExitFailure;
    UserTable users(db.connection());
    bool exists = false;
    if (!users.exists(name, &exists, &error))
        return context.fail(error);
    if (exists)
        return context.fail(QStringLiteral("user %1 exists (judgectl user passwd changes a "
                                           "password)")
                                .arg(name));
    // The registration page's rule: no name a reader takes for another.
    QStringList names;
    if (!users.names(&names, &error))
        return context.fail(error);
    // The name is compared with every existing name. An empty result means no look-alike was
    // found.
    const QString alike = LookalikeNames(names).lookalikeOf(name);
    if (!alike.isEmpty())
        return context.fail(
            QStringLiteral("the user name \"%1\" looks like the existing user \"%2\"")
                .arg(name, alike));
    if (!users.add(name, stored, &error))
        return context.fail(error);
    // A password read from a file is never echoed.
    if (generated)
        printGenerated(name, password);
    Console::note(QStringLiteral("added user %1").arg(name));
    return ExitSuccess;
}

// Runs no name-rule check: the name is looked up as given.
int changePassword(CommandContext& context)
{
    const QString name = context.argument(0);
    QString error;
    QByteArray password;
    bool generated = false;
    QByteArray stored;
    if (!passwordFor(context, &password, &generated, &error)
        || !storedForm(password, &stored, &error))
        return context.fail(error);
    JudgeDb db;
    if (!context.openDatabase(&db))
        return ExitFailure;
    bool found = false;
    // found is false when no such user exists, which is a separate case from a query error.
    if (!UserTable(db.connection()).setPassword(name, stored, &found, &error))
        return context.fail(error);
    if (!found)
        return context.fail(QStringLiteral("there is no user %1").arg(name));
    if (generated)
        printGenerated(name, password);
    Console::note(QStringLiteral("changed the password of %1").arg(name));
    return ExitSuccess;
}

int removeUser(CommandContext& context)
{
    const QString name = context.argument(0);
    JudgeDb db;
    if (!context.openDatabase(&db))
        return ExitFailure;
    UserTable users(db.connection());
    int submissions = 0;
    bool found = false;
    QString error;
    // The count is taken before the removal so the note can report the submissions that remain.
    if (!users.submissionCount(name, &submissions, &error) || !users.remove(name, &found, &error))
        return context.fail(error);
    if (!found)
        return context.fail(QStringLiteral("there is no user %1").arg(name));
    // With 3 submissions the note reads "removed user NAME; their 3 submission(s) stay in the
    // status list and standings".
    Console::note(QStringLiteral("removed user %1%2")
                      .arg(name, submissions > 0
                                     ? QStringLiteral("; their %1 submission(s) stay in the "
                                                      "status list and standings")
                                           .arg(submissions)
                                     : QString()));
    return ExitSuccess;
}

// Disables or enables an account. Disabling ends its open sessions at
// their next request: judgeweb compares the account's stamp on each.
int setDisabled(CommandContext& context, bool disabled)
{
    const QString name = context.argument(0);
    JudgeDb db;
    if (!context.openDatabase(&db))
        return ExitFailure;
    bool found = false;
    QString error;
    if (!UserTable(db.connection()).setDisabled(name, disabled, &found, &error))
        return context.fail(error);
    if (!found)
        return context.fail(QStringLiteral("there is no user %1").arg(name));
    Console::note(disabled ? QStringLiteral("disabled user %1; their open sessions end at their "
                                            "next request")
                                 .arg(name)
                           : QStringLiteral("enabled user %1").arg(name));
    return ExitSuccess;
}

// Needed because Command::run takes a function of CommandContext alone.
int disableUser(CommandContext& context)
{
    return setDisabled(context, true);
}

int enableUser(CommandContext& context)
{
    return setDisabled(context, false);
}

// Checks every entry of the list against the rules, the list itself and
// the database before anything is written.
bool checkClassList(const QString& path, const QList<ClassListEntry>& entries, UserTable& users,
                    QString* error)
{
    // The checks run in order: name rules, exact duplicates within the file, look-alikes, then
    // existing accounts. The first failure stops with a "path:line: " prefix, such as
    // "class.csv:7: ".
    QSet<QString> seen;
    // Look-alikes of existing accounts, and of other rows of the list.
    QStringList existing;
    if (!users.names(&existing, error))
        return false;
    // Starts from the existing names and grows with each accepted entry, so a row is also tested
    // against earlier rows.
    LookalikeNames alikes(existing);
    for (const ClassListEntry& entry : entries) {
        const QString where = QStringLiteral("%1:%2: ").arg(path).arg(entry.line);
        bool exists = false;
        if (!checkName(entry.name, error)) {
            *error = where + *error;
            return false;
        }
        if (seen.contains(entry.name)) {
            *error = where + QStringLiteral("%1 appears twice").arg(entry.name);
            return false;
        }
        seen.insert(entry.name);
        const QString alike = alikes.lookalikeOf(entry.name);
        if (!alike.isEmpty()) {
            *error =
                where
                + QStringLiteral("the user name \"%1\" looks like \"%2\"").arg(entry.name, alike);
            return false;
        }
        // Added only after passing, so later rows are compared with it.
        alikes.add(entry.name);
        if (!users.exists(entry.name, &exists, error))
            return false;
        if (exists) {
            *error = where + QStringLiteral("user %1 exists").arg(entry.name);
            return false;
        }
    }
    return true;
}

// Gives every entry without a password a generated one (listed in
// generated) and makes the stored forms, before the database is locked:
// hashes take a while.
bool hashClassList(const QString& path, QList<ClassListEntry>* entries,
                   QList<QPair<QString, QByteArray>>* generated, QList<QByteArray>* stored,
                   QString* error)
{
    // Kept in entry order, and hashAll fills stored in the same order, so stored.at(i) belongs to
    // entries.at(i).
    QList<QByteArray> passwords;
    for (ClassListEntry& entry : *entries) {
        // An empty password means one is generated. The entry is updated in place and the pair is
        // recorded for printing.
        if (entry.password.isEmpty()) {
            entry.password = Passwords::generate();
            generated->append({entry.name, entry.password});
        }
        passwords.append(entry.password);
    }
    int index = 0;
    // On failure, index names the entry whose password failed, and its line prefixes the error.
    if (Passwords::hashAll(passwords, stored, &index, error))
        return true;
    *error = QStringLiteral("%1:%2: ").arg(path).arg(entries->at(index).line) + *error;
    return false;
}

int importUsers(CommandContext& context)
{
    const QString path = context.argument(0);
    // Every failure path of import appends this, since all of them come before the commit.
    const QString nobody = QStringLiteral("; nobody was added");
    QList<ClassListEntry> entries;
    QList<QPair<QString, QByteArray>> generated;
    QList<QByteArray> stored;
    QString error;
    if (!readClassList(path, &entries, &error)
        || !hashClassList(path, &entries, &generated, &stored, &error))
        return context.fail(error + nobody);
    JudgeDb db;
    if (!context.openDatabase(&db))
        return ExitFailure;
    UserTable users(db.connection());
    // The transaction begins before checkClassList, so the checks and the inserts run in the same
    // transaction.
    WriteTransaction transaction(db.connection());
    if (!transaction.begin(&error) || !checkClassList(path, entries, users, &error))
        return context.fail(error + nobody);
    for (int i = 0; i < entries.size(); ++i) {
        if (!users.add(entries.at(i).name, stored.at(i), &error))
            return context.fail(error + nobody);
    }
    if (!transaction.commit(&error))
        return context.fail(error + nobody);
    // Printed only after a successful commit.
    for (const auto& account : qAsConst(generated))
        printGenerated(account.first, account.second);
    Console::note(QStringLiteral("added %1 user(s), %2 with a generated password")
                      .arg(entries.size())
                      .arg(generated.size()));
    return ExitSuccess;
}

int listUsers(CommandContext& context)
{
    JudgeDb db;
    if (!context.openDatabase(&db))
        return ExitFailure;
    QList<UserSummary> users;
    QString error;
    if (!UserTable(db.connection()).list(&users, &error))
        return context.fail(error);
    // The administrator is the account the settings name (the programs'
    // default when they name none).
    const SettingsStore store;
    // An unset admin key falls back to the same default that "settings show" reports.
    const QString admin = store.containsGeneral(QLatin1String(SettingsKeys::admin))
                              ? store.general(QLatin1String(SettingsKeys::admin)).toString()
                              : QLatin1String(SettingsKeys::defaultAdmin);
    // Output is tab-separated with a header row.
    Console::out() << "name\tsubmissions\trole\tstate\n";
    for (const UserSummary& user : qAsConst(users)) {
        // The role comes only from comparing the name with the admin setting.
        Console::out() << user.name << '\t' << user.submissions << '\t'
                       << (user.name == admin ? "administrator" : "contestant") << '\t'
                       << (user.disabled ? "disabled" : "enabled") << '\n';
    }
    return ExitSuccess;
}

QCommandLineOption passwordFile()
{
    // "-" means the password is read from standard input.
    return QCommandLineOption(passwordFileOption,
                              QStringLiteral("take the password from the first line of F ('-': "
                                             "standard input) instead of generating one"),
                              QStringLiteral("F"));
}

// Puts "user" before the word and requires exactly `arguments` arguments.
Command makeCommand(const QString& word, const QString& syntax, const QString& summary,
                    int arguments, int (*run)(CommandContext&))
{
    return Command::withArguments({QStringLiteral("user"), word}, syntax, summary, arguments, run);
}

} // namespace

// generatedNote is shared by the help texts of add, passwd and import.
void addUserCommands(CommandLine& commandLine)
{
    const QString generatedNote = QStringLiteral(
        "A generated password is printed to standard output as \"NAME,PASSWORD\". Passwords are\n"
        "stored as the registration page stores them: a salted yescrypt hash of their bytes.");
    Command add = makeCommand(QStringLiteral("add"), QStringLiteral("NAME [--password-file F]"),
                              QStringLiteral("add an account"), 1, addUser);
    add.description =
        QStringLiteral("The name follows the registration page's rules.\n") + generatedNote;
    add.options = {passwordFile()};
    commandLine.add(add);
    Command passwd =
        makeCommand(QStringLiteral("passwd"), QStringLiteral("NAME [--password-file F]"),
                    QStringLiteral("set a new password"), 1, changePassword);
    passwd.description =
        generatedNote + QStringLiteral("\nThe account's open sessions end at their next request.");
    passwd.options = {passwordFile()};
    commandLine.add(passwd);
    commandLine.add(makeCommand(QStringLiteral("remove"), QStringLiteral("NAME"),
                                QStringLiteral("remove an account (its submissions stay, its "
                                               "sessions end)"),
                                1, removeUser));
    Command disable =
        makeCommand(QStringLiteral("disable"), QStringLiteral("NAME"),
                    QStringLiteral("refuse the account's logins and submissions"), 1, disableUser);
    disable.description = QStringLiteral(
        "The account stays with its submissions; its open sessions end at their next request.\n"
        "\"judgectl user enable NAME\" lets it log in again.");
    commandLine.add(disable);
    commandLine.add(makeCommand(QStringLiteral("enable"), QStringLiteral("NAME"),
                                QStringLiteral("let a disabled account log in again"), 1,
                                enableUser));
    Command import =
        makeCommand(QStringLiteral("import"), QStringLiteral("FILE.csv"),
                    QStringLiteral("add the accounts of a class list"), 1, importUsers);
    import.description =
        QStringLiteral(
            "FILE.csv (UTF-8) has one account per row: the user name and, optionally, a password;\n"
            "a first row \"name,password\" is a header. Every name is checked before anything is\n"
            "stored, and all accounts are added in one transaction.\n")
        + generatedNote;
    commandLine.add(import);
    commandLine.add(makeCommand(QStringLiteral("list"), QString(),
                                QStringLiteral("list the accounts and their submission counts"), 0,
                                listUsers));
}
