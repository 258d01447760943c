#include "judgeconfig.h"
#include "judgedaemon.h"
#include "judgedoptions.h"
#include "judgesettings.h"
#include "runcgroups.h"
#include "sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QList<int> offeredLanguages(const QStringList& valid)
{
    // As the pages read "valid": an entry that is not a number is 0.
    QList<int> numbers;
    for (const QString& entry : valid)
        numbers.append(entry.trimmed().toInt());
    return numbers;
}

bool checkSandbox(bool noSandbox)
{
    QString why;
    if (Sandbox::isolationAvailable(&why)) {
        if (noSandbox)
            qWarning("--no-sandbox: isolation is available but switched off");
        return true;
    }
    if (noSandbox)
        return true;
    qCritical("cannot set up the sandbox: %s\n"
              "judged will not run contestants' programs without isolation. See the README"
              " for what the sandbox needs; --no-sandbox runs without it, for development only.",
              qPrintable(why));
    return false;
}

void warnNoSandbox()
{
    qWarning("**************************************************************************");
    qWarning("* --no-sandbox: contestants' programs run WITHOUT ISOLATION, with every   *");
    qWarning("* right of this process. Never use this with untrusted submissions.       *");
    qWarning("**************************************************************************");
}

// How a run's memory and processes are held: by a cgroup of its own where
// the machine delegates one to the judge, else by progrun alone.
void chooseRunAccount(JudgeConfig* config)
{
    const RunCgroups::Detection found = RunCgroups::detect();
    QString why = found.reason;
    if (found.available && RunCgroups::prepare(found.directory, &why)) {
        config->runCgroupParent = found.directory;
        qInfo("every run gets a cgroup of its own under %s (memory.max, pids.max)",
              qPrintable(found.directory));
        return;
    }
    qInfo("runs are measured by progrun from /proc, the whole process tree, without cgroups: %s",
          qPrintable(why));
}

// The configuration from the settings store and the command line; false
// with the reason printed.
bool configure(const JudgedOptions& options, JudgeConfig* config)
{
    judgeSettings.load();
    const QString store = JudgeSettings::openStore()->fileName();
    config->databasePath =
        options.database.isEmpty() ? QString::fromUtf8(judgeSettings.database()) : options.database;
    config->databasePath = QFileInfo(config->databasePath).absoluteFilePath();
    if (!QFileInfo(config->databasePath).isFile()) {
        qCritical("the judge database %s does not exist (settings: %s; --db FILE chooses"
                  " another)",
                  qPrintable(config->databasePath), qPrintable(store));
        return false;
    }
    config->compilers = judgeSettings.compilers();
    if (config->compilers.isEmpty()) {
        qCritical("no compilers are configured in %s (judgectl compilers detect writes them)",
                  qPrintable(store));
        return false;
    }
    config->offeredLanguages = offeredLanguages(judgeSettings.valid());
    if (config->offeredLanguages.isEmpty())
        qWarning("no language is offered (Compiler/valid in %s is empty): every submission will"
                 " be rejected",
                 qPrintable(store));
    config->matchMode = judgeSettings.matchMode();
    config->workers = options.workers > 0
                          ? options.workers
                          : qBound(1, judgeSettings.maxJudgingThreads(), JudgedOptions::maxWorkers);
    config->once = options.once;
    config->cacheRoot =
        QDir(options.cacheDir.isEmpty() ? JudgedOptions::defaultCacheDir() : options.cacheDir)
            .absolutePath();
    config->isolated = !options.noSandbox;
    if (!checkSandbox(options.noSandbox))
        return false;
    chooseRunAccount(config);
    if (options.noSandbox)
        warnNoSandbox();
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    // What the judge writes is its own: as root, the sandbox's group may
    // read it too (the cache directory gives its files that group), since
    // sandboxed programs run as another user and must read what the judge
    // unpacks and compiles for them; nobody else may, whatever umask the
    // judge was started with.
    ::umask(::geteuid() == 0 ? 027 : 077);
    QCoreApplication app(argc, argv);
    // The settings store is opened by its own names; these are for --version.
    QCoreApplication::setApplicationName(QStringLiteral("judged"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
    qSetMessagePattern(QStringLiteral(
        "judged: %{if-warning}warning: %{endif}%{if-critical}error: %{endif}%{message}"));

    JudgedOptions options;
    QString error;
    if (!JudgedOptions::parse(QCoreApplication::arguments(), &options, &error)) {
        qCritical("%s (see --help)", qPrintable(error));
        return 2;
    }
    JudgeConfig config;
    if (!configure(options, &config))
        return 1;
    JudgeDaemon daemon(config);
    return daemon.run();
}
