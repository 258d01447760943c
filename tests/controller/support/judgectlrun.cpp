/*
 * Runs one judgectl process with its own settings home and collects its exit code and output.
 */
#include "judgectlrun.h"

#include <QProcess>
#include <QProcessEnvironment>

JudgectlRun runJudgectl(const QString& program, const QString& configHome,
                        const QStringList& arguments, const QByteArray& input)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    environment.insert(QStringLiteral("HOME"), configHome);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    JudgectlRun run;
    // Input is written only once the process runs, and closing the channel gives it end of file.
    if (process.waitForStarted()) {
        process.write(input);
        process.closeWriteChannel();
    }
    // A failed start, a minute without finishing or a crash all leave exitCode at -1 with empty
    // output.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        qWarning("judgectl %s did not finish", qPrintable(arguments.join(QLatin1Char(' '))));
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
