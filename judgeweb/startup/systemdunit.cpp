/*
 * Writes, checks and removes the systemd unit file of a service. install first rejects account
 * names and text that could break the file's lines, then writes the unit atomically and, only when
 * managedBySystemd holds, reloads systemd and enables the unit. uninstall disables the unit before
 * deleting the file and reloads afterwards. systemctl runs as a directly spawned child whose
 * result is ignored, so only the file operations decide success.
 */
#include "systemdunit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

const char defaultUnitDirectory[] = "/etc/systemd/system";

// Allows at most 32 characters plus an optional trailing "$", starting with a letter, digit or
// underscore: "judge-web" passes, "-x" and "a b" fail. No "%" or newline can reach the User= line
// unescaped.
bool isPlainUserName(const QString& account)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]{0,31}\\$?$"));
    return pattern.match(account).hasMatch();
}

// A newline in description or program would end the directive and let the rest become a new unit
// line.
bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

// Protects a value from systemd's specifier expansion ("%n", ...).
QString escapeSpecifiers(QString text)
{
    // For example, "50% load" becomes "50%% load".
    return text.replace(QLatin1Char('%'), QStringLiteral("%%"));
}

// Quotes a path as one ExecStart word, so spaces, quotes, "$" and "%"
// in it reach exec unchanged.
QString quoteExecPath(const QString& path)
{
    // Backslash and double quote get a backslash, "$" is doubled to stop variable expansion, then
    // "%" is doubled: /srv/a b/x$y becomes "/srv/a b/x$$y" in quotes.
    QString quoted;
    for (const QChar c : path) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('$'))
            quoted += QLatin1Char('$');
        quoted += c;
    }
    return QLatin1Char('"') + escapeSpecifiers(quoted) + QLatin1Char('"');
}

} // namespace

SystemdUnit::SystemdUnit(const QString& serviceName)
    : name(serviceName)
{
}

QString SystemdUnit::unitDirectory()
{
    const QString overridden = qEnvironmentVariable("JUDGEWEB_UNIT_DIR");
    // A variable set to an empty value counts as unset.
    return overridden.isEmpty() ? QString::fromLatin1(defaultUnitDirectory) : overridden;
}

QString SystemdUnit::filePath() const
{
    return QDir(unitDirectory()).filePath(name + QStringLiteral(".service"));
}

bool SystemdUnit::isInstalled() const
{
    return QFileInfo::exists(filePath());
}

bool SystemdUnit::install(const QString& description, const QString& program,
                          const QString& account, bool automaticStart) const
{
    // Every check runs before the file is touched, so a rejected call leaves any existing unit as
    // it was.
    if (!account.isEmpty() && !isPlainUserName(account))
        return false;
    if (!QFileInfo(program).isAbsolute() || hasControlCharacter(program)
        || hasControlCharacter(description))
        return false;

    // QSaveFile writes to a temporary file and replaces the unit only at commit, so a failed write
    // keeps the old unit intact.
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(unitText(description, program, account));
    // Mode 0644: the unit file is readable by every user.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    if (!file.commit())
        return false;

    // Failures of systemctl are not reported; install still returns true.
    if (managedBySystemd()) {
        runSystemctl({QStringLiteral("daemon-reload")});
        if (automaticStart)
            runSystemctl({QStringLiteral("enable"), name + QStringLiteral(".service")});
    }
    return true;
}

bool SystemdUnit::uninstall() const
{
    const bool managed = managedBySystemd();
    // Disabling runs while the unit file still exists; when the removal fails, the unit stays
    // disabled and false is returned.
    if (managed)
        runSystemctl({QStringLiteral("disable"), name + QStringLiteral(".service")});
    if (!QFile::remove(filePath()))
        return false;
    if (managed)
        runSystemctl({QStringLiteral("daemon-reload")});
    return true;
}

QByteArray SystemdUnit::unitText(const QString& description, const QString& program,
                                 const QString& account) const
{
    QString text;
    text += QStringLiteral("[Unit]\n");
    text += QStringLiteral("Description=%1\n").arg(escapeSpecifiers(description));
    text += QStringLiteral("After=network.target\n\n");
    text += QStringLiteral("[Service]\n");
    text += QStringLiteral("Type=simple\n");
    text += QStringLiteral("ExecStart=%1\n").arg(quoteExecPath(program));
    // Without an account no User= line is written and systemd's default user applies.
    if (!account.isEmpty())
        text += QStringLiteral("User=%1\n").arg(account);
    // Gives the control socket a directory the service's user owns, which
    // every local client finds (see controlSocketPath).
    text += QStringLiteral("RuntimeDirectory=%1\n\n").arg(name);
    text += QStringLiteral("[Install]\n");
    text += QStringLiteral("WantedBy=multi-user.target\n");
    return text.toUtf8();
}

bool SystemdUnit::managedBySystemd() const
{
    // The /run/systemd/system directory exists only when systemd is the running init.
    return unitDirectory() == QLatin1String(defaultUnitDirectory)
           && QFileInfo(QStringLiteral("/run/systemd/system")).isDir()
           && !QStandardPaths::findExecutable(QStringLiteral("systemctl")).isEmpty();
}

void SystemdUnit::runSystemctl(const QStringList& arguments) const
{
    // No application object exists for the install options, so the child is
    // spawned directly; its messages go to our terminal as they would if the
    // administrator had typed the command.
    const QByteArray program =
        QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("systemctl")));
    // The byte arrays own the strings whose data pointers argv holds, so storage must outlive the
    // spawn.
    std::vector<QByteArray> storage{program};
    for (const QString& argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    // Takes the program's absolute path as found on PATH; a failed spawn is silently ignored.
    if (::posix_spawn(&child, program.constData(), nullptr, nullptr, argv.data(), environ) != 0)
        return;
    int status = 0;
    // Retries when a signal interrupts the wait, so the child is always reaped; its exit status is
    // never examined.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
}
