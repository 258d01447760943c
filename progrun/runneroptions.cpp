#include "runneroptions.h"

#include "runoutcome.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <limits>

namespace {

QString applicationDescription()
{
    return QStringLiteral(
               "Run user program with formatted output\n"
               "\n"
               "Exit status: the program's own exit code when it finishes normally;\n"
               "%1 when the time limit is exceeded, %2 when the memory limit is exceeded,\n"
               "%3 when the program crashes; 2 when no program is given or it cannot be\n"
               "started; 1 on a command-line error; 0 after help or version.\n"
               "The \"Exit code:\" message and the statistics file carry the full\n"
               "32-bit code (-2147483647, -2147483646, -2147483645 for these three).")
        .arg(RunOutcome::TimeLimitStatus)
        .arg(RunOutcome::MemoryLimitStatus)
        .arg(RunOutcome::CrashStatus);
}

quint32 parseMemoryLimit(const QString& text)
{
    const quint64 value = text.toULongLong();
    // Wrapping an oversized value into 32 bits could turn a huge limit into a
    // tiny one (4294967297 would become 1 KB); the largest limit is the honest reading.
    const quint64 largest = std::numeric_limits<quint32>::max();
    return static_cast<quint32>(qMin(value, largest));
}

} // namespace

void RunnerOptions::parse(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(applicationDescription());
    parser.addHelpOption();
    parser.addVersionOption();

    const QCommandLineOption timeOption(QStringLiteral("t"),
                                        QStringLiteral("Time limit in milliseconds"),
                                        QStringLiteral("timeout"), QStringLiteral("1000"));
    const QCommandLineOption memoryOption(QStringLiteral("m"), QStringLiteral("Memory limit in KB"),
                                          QStringLiteral("memory"), QStringLiteral("102400"));
    const QCommandLineOption inputOption(QStringLiteral("ri"), QStringLiteral("Input file path"),
                                         QStringLiteral("input"));
    const QCommandLineOption outputOption(QStringLiteral("ro"), QStringLiteral("Output file path"),
                                          QStringLiteral("output"));
    const QCommandLineOption errorOption(
        QStringLiteral("err"), QStringLiteral("Error output file path"), QStringLiteral("error"));
    const QCommandLineOption statsOption(QStringLiteral("stats"),
                                         QStringLiteral("Output statistics to file"),
                                         QStringLiteral("statsfile"));
    parser.addOptions(
        {timeOption, memoryOption, inputOption, outputOption, errorOption, statsOption});

    parser.addPositionalArgument(QStringLiteral("program"), QStringLiteral("User program to run"));
    parser.addPositionalArgument(QStringLiteral("args"),
                                 QStringLiteral("Arguments for user program (optional)"),
                                 QStringLiteral("[args...]"));

    parser.process(app);

    // toInt() yields 0 for text that is not a number, which is the intended reading.
    m_timeLimitMs = parser.value(timeOption).toInt();
    m_memoryLimitKB = parseMemoryLimit(parser.value(memoryOption));
    m_inputPath = parser.value(inputOption);
    m_outputPath = parser.value(outputOption);
    m_errorPath = parser.value(errorOption);
    m_statsPath = parser.value(statsOption);

    QStringList positional = parser.positionalArguments();
    if (!positional.isEmpty())
        m_program = positional.takeFirst();
    m_arguments = positional;
}
