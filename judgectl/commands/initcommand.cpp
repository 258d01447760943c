/*
 * Creates a judge database and records its absolute path in the settings store as "database", the
 * default other commands open. The path comes from the argument, then --db, then judge.db in the
 * current folder. If the settings cannot be saved, the new file and its write-ahead-log companions
 * are deleted again.
 */
#include "commandcontext.h"
#include "commandline.h"
#include "commands.h"
#include "console.h"
#include "judgedb.h"
#include "settingsstore.h"

#include <QFile>
#include <QFileInfo>

namespace {

const char* const defaultDatabase = "judge.db";

int init(CommandContext& context)
{
    QString path = context.argument(0);
    if (path.isEmpty())
        path = context.isSet(QStringLiteral("db")) ? context.value(QStringLiteral("db"))
                                                   : QLatin1String(defaultDatabase);
    // Made absolute so the stored path still finds the file when later commands run from another
    // folder.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QString error;
    {
        // The enclosing block ends db's lifetime right after creation, before the settings are
        // written or the files may be removed.
        JudgeDb db;
        if (!db.create(absolute, &error))
            return context.fail(error);
    }
    SettingsStore store;
    const QString previous = store.databasePath();
    store.setDatabasePath(absolute);
    if (!store.save(&error)) {
        // The empty suffix removes the database file itself; -wal and -shm are the companion files
        // of write-ahead-log mode.
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(absolute + QLatin1String(suffix));
        return context.fail(error + QStringLiteral("; the new database was removed again"));
    }
    Console::note(QStringLiteral("created the judge database %1").arg(absolute));
    // Mentions the earlier database only when there was one and it differs from the new path.
    Console::note(
        QStringLiteral("the settings store %1 now names it as \"database\"%2")
            .arg(store.fileName(), previous.isEmpty() || previous == absolute
                                       ? QString()
                                       : QStringLiteral(" (it named %1 before)").arg(previous)));
    return ExitSuccess;
}

} // namespace

void addInitCommand(CommandLine& commandLine)
{
    Command definition;
    definition.words = QStringList{QStringLiteral("init")};
    definition.argumentSyntax = QStringLiteral("[DB]");
    definition.summary =
        QStringLiteral("create a judge database and point the settings store at it");
    definition.description = QStringLiteral(
        "Creates DB (else the --db file, else judge.db in the current folder) with the tables\n"
        "the pages and the judge share, in write-ahead-log mode so the pages read while the\n"
        "judge writes, and writes its absolute path into the settings store as \"database\".\n"
        "An existing file is never overwritten.");
    definition.maxArguments = 1;
    definition.run = init;
    commandLine.add(definition);
}
