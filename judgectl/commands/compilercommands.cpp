/*
 * Three commands over the compiler entries of the settings store. detect scans folders and
 * replaces the entries together with the offered list. list reads them back through JudgeSettings,
 * and offer rewrites the offered list after checking each number against the loaded entries. The
 * offered list holds entry indexes as decimal strings, which printCompilers matches against each
 * row's index. Both writing commands save through SettingsStore and end with restartNote, which
 * tells the organiser to restart the services that read the entries at start.
 */
#include "commandcontext.h"
#include "commandline.h"
#include "commands.h"
#include "compilerdetector.h"
#include "console.h"
#include "judgesettings.h"
#include "settingsstore.h"

#include <QRegularExpression>
#include <QTextStream>

namespace {

const QString restartNote = QStringLiteral(
    "judgeweb and judged read the compilers when they start: restart them to apply this");

// Tab-separated rows, one per entry: the row number is the entry's index in compilers, offered is
// yes when that index as text is in offered, and an empty location prints as (not found).
void printCompilers(const QList<CompilerInfo>& compilers, const QStringList& offered)
{
    QTextStream& out = Console::out();
    out << "number\tname\toffered\ttype\tlocation\textension\targuments\n";
    for (int i = 0; i < compilers.size(); ++i) {
        const CompilerInfo& compiler = compilers.at(i);
        out << i << '\t' << compiler.name << '\t'
            << (offered.contains(QString::number(i)) ? "yes" : "no") << '\t' << compiler.type
            << '\t'
            << (compiler.location.isEmpty() ? QStringLiteral("(not found)") : compiler.location)
            << '\t' << compiler.sourceExtension << '\t' << compiler.arguments << '\n';
    }
}

int detect(CommandContext& context)
{
    // --search DIRS is split at colons with empty parts dropped, so /usr/bin::/opt/bin gives two
    // folders.
    const QStringList folders =
        context.isSet(QStringLiteral("search"))
            ? context.value(QStringLiteral("search")).split(QLatin1Char(':'), Qt::SkipEmptyParts)
            : CompilerDetector::defaultSearchFolders();
    const QList<CompilerInfo> compilers = CompilerDetector(folders).detect();
    const QStringList offered = CompilerDetector::offered(compilers);
    // Nothing is written when detection offers no language, so the existing entries are kept after
    // a fruitless scan.
    if (offered.isEmpty())
        return context.fail(QStringLiteral("found no compiler or interpreter of a language the "
                                           "judge knows in %1 (make deps installs gcc, g++, "
                                           "python3, a JDK and kotlin); the settings are "
                                           "unchanged")
                                .arg(folders.join(QStringLiteral(", "))));
    SettingsStore store;
    store.replaceCompilers(compilers, offered);
    QString error;
    // On a failed save the command fails before printing the table or the note.
    if (!store.save(&error))
        return context.fail(error);
    printCompilers(compilers, offered);
    // The count is of offered languages, not of all rows printed; an entry without a location can
    // still appear in the table.
    Console::note(QStringLiteral("wrote %1 compiler(s) to %2; %3")
                      .arg(offered.size())
                      .arg(store.fileName(), restartNote));
    return ExitSuccess;
}

int list(CommandContext&)
{
    JudgeSettings settings;
    settings.load();
    printCompilers(settings.compilers(), settings.valid());
    return ExitSuccess;
}

int offer(CommandContext& context)
{
    JudgeSettings settings;
    settings.load();
    QStringList offered;
    // Arguments are joined with commas, then split at any run of commas and blanks, so [0,1 2] and
    // [0, 1,2] both give entries 0, 1 and 2. An argument made only of separators yields no entries
    // and stores an empty list.
    const QStringList entries =
        context.arguments()
            .join(QLatin1Char(','))
            .split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        bool ok = false;
        const int number = entry.toInt(&ok);
        // Each entry must be a whole number that indexes a loaded entry with a location; the first
        // bad entry fails the command before anything is saved.
        if (!ok || number < 0 || number >= settings.compilers().size()
            || settings.compilers().at(number).location.isEmpty())
            return context.fail(QStringLiteral("there is no usable compiler number %1 (see "
                                               "'judgectl compilers list')")
                                    .arg(entry));
        // A repeated number keeps only its first place: 2,0,2 stores 2,0.
        if (!offered.contains(QString::number(number)))
            offered.append(QString::number(number));
    }
    SettingsStore store;
    // Only the offered list is handed to the store, in the order given; the entries themselves are
    // not passed here.
    store.setOffered(offered);
    QString error;
    if (!store.save(&error))
        return context.fail(error);
    Console::note(
        QStringLiteral("the pages offer %1; %2")
            .arg(offered.isEmpty() ? QStringLiteral("no language") : offered.join(QLatin1Char(',')),
                 restartNote));
    return ExitSuccess;
}

} // namespace

// detect and list leave the argument counts at Command's defaults; offer needs at least one
// argument, and maxArguments -1 removes the upper bound checked in runCommand.
void addCompilerCommands(CommandLine& commandLine)
{
    Command detectCommand;
    detectCommand.words = QStringList{QStringLiteral("compilers"), QStringLiteral("detect")};
    detectCommand.argumentSyntax = QStringLiteral("[--search DIRS]");
    detectCommand.summary =
        QStringLiteral("find the compilers and interpreters of every language and configure them");
    detectCommand.description = QStringLiteral(
        "Looks in /usr/bin, /bin and /usr/local/bin (not $PATH: the judge's sandbox shows\n"
        "programs only the system folders) and replaces the compiler entries of the settings\n"
        "store. Languages keep fixed numbers: 0 C (gcc), 1 C++ (g++), 2 Python 3, 3 Java\n"
        "(javac and java of a JDK), 4 Kotlin (kotlinc and java), 5 Rust (rustc), 6 Go (go),\n"
        "7 JavaScript (node), 8 Pascal (fpc). The languages found are offered on the pages.");
    detectCommand.options = {QCommandLineOption(
        QStringLiteral("search"), QStringLiteral("look in these folders instead (colon-separated)"),
        QStringLiteral("DIRS"))};
    detectCommand.run = detect;
    commandLine.add(detectCommand);

    Command listCommand;
    listCommand.words = QStringList{QStringLiteral("compilers"), QStringLiteral("list")};
    listCommand.summary = QStringLiteral("show the compiler entries and which are offered");
    listCommand.run = list;
    commandLine.add(listCommand);

    Command offerCommand;
    offerCommand.words = QStringList{QStringLiteral("compilers"), QStringLiteral("offer")};
    offerCommand.argumentSyntax = QStringLiteral("N,N,...");
    offerCommand.summary = QStringLiteral("choose the languages the pages offer, in order");
    offerCommand.minArguments = 1;
    offerCommand.maxArguments = -1;
    offerCommand.run = offer;
    commandLine.add(offerCommand);
}
