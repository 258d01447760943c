// The runner's command line as Qt's own parser reads it: the reference that
// progrun's parser is held against (tst_progrunoptions). It sets up
// QCommandLineParser with the runner's options, lets it handle help,
// version and usage errors in its own way, and otherwise prints what it
// read, in the form optionsdump prints it.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDebug>

#include <cstdio>

namespace {

// Help text shown under the usage line; tst_progrun's help test looks for the three verdict
// statuses in it after collapsing whitespace, so a line break inside one of those phrases is
// harmless. The three 32-bit codes are the lowest int value plus one, two and three.
const char description[] =
    "Run user program with formatted output\n"
    "\n"
    "Exit status: the program's own exit code when it finishes normally;\n"
    "201 when the time limit is exceeded, 202 when the memory limit is exceeded,\n"
    "203 when the program crashes; 2 when no program is given or it cannot be\n"
    "started; 1 on a command-line error; 0 after help or version.\n"
    "The \"Exit code:\" message and the statistics file carry the full\n"
    "32-bit code (-2147483647, -2147483646, -2147483645 for these three).";

void printLine(const char* name, const QString& value)
{
    // The value is converted with the local 8-bit encoding, so arguments are printed back in the
    // encoding they came in.
    std::printf("%s=%s\n", name, value.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char* argv[])
{
    // The application object must exist before process() below, which reads its arguments.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ProgramRunner"));
    // --version prints the name and this version, "ProgramRunner 1.3", which the runner's version
    // test expects exactly.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.3"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(description));
    parser.addHelpOption();
    parser.addVersionOption();
    // The defaults 1000 ms and 102400 KB are what value() returns when the option is absent, so
    // "t=1000" and "m=102400" appear without -t or -m.
    const QCommandLineOption time(QStringLiteral("t"), QStringLiteral("Time limit in milliseconds"),
                                  QStringLiteral("timeout"), QStringLiteral("1000"));
    const QCommandLineOption memory(QStringLiteral("m"), QStringLiteral("Memory limit in KB"),
                                    QStringLiteral("memory"), QStringLiteral("102400"));
    // Without a default, value() of an absent option is an empty string and the line is printed as
    // "ri=" with nothing after it.
    const QCommandLineOption input(QStringLiteral("ri"), QStringLiteral("Input file path"),
                                   QStringLiteral("input"));
    const QCommandLineOption output(QStringLiteral("ro"), QStringLiteral("Output file path"),
                                    QStringLiteral("output"));
    const QCommandLineOption error(QStringLiteral("err"), QStringLiteral("Error output file path"),
                                   QStringLiteral("error"));
    const QCommandLineOption stats(QStringLiteral("stats"),
                                   QStringLiteral("Output statistics to file"),
                                   QStringLiteral("statsfile"));
    // A flag with no value name: only isSet() tells anything about it.
    const QCommandLineOption cpu(
        QStringLiteral("cpu"),
        QStringLiteral("Apply the time limit to the CPU time of the program and its processes; "
                       "end it after twice the limit plus one second of elapsed time"));
    const QCommandLineOption cgroupFd(
        QStringLiteral("cgroup-fd"),
        QStringLiteral("Descriptor of a cgroup.procs file the program joins"),
        QStringLiteral("fd"));
    const QCommandLineOption outputFd(
        QStringLiteral("ro-fd"), QStringLiteral("Output to this open descriptor instead of a file"),
        QStringLiteral("fd"));
    const QCommandLineOption ignorePipe(QStringLiteral("ignore-sigpipe"),
                                        QStringLiteral("Start the program with SIGPIPE ignored"));
    // Help, version, and the options with their descriptions are all known before process(), so it
    // can treat any other option as unknown.
    parser.addOptions(
        {time, memory, input, output, error, stats, cpu, cgroupFd, outputFd, ignorePipe});
    parser.addPositionalArgument(QStringLiteral("program"), QStringLiteral("User program to run"));
    parser.addPositionalArgument(QStringLiteral("args"),
                                 QStringLiteral("Arguments for user program (optional)"),
                                 QStringLiteral("[args...]"));
    // QCommandLineParser::process prints help or version and exits with success, or prints the
    // error and exits with failure for an unknown option or a missing value; code after this line
    // runs only for an ordinary run.
    parser.process(app);

    QStringList positional = parser.positionalArguments();
    // An empty first positional argument, such as "", counts as no program at all.
    if (positional.isEmpty() || positional.first().isEmpty()) {
        qCritical() << "No program specified. Use --help for usage.";
        return 2;
    }
    // toInt gives 0 for a value that is not a number.
    std::printf("t=%d\n", parser.value(time).toInt());
    // The runner keeps the largest 32-bit limit for a bigger one.
    std::printf("m=%llu\n", qMin(parser.value(memory).toULongLong(), 4294967295ull));
    printLine("ri", parser.value(input));
    printLine("ro", parser.value(output));
    printLine("err", parser.value(error));
    printLine("stats", parser.value(stats));
    std::printf("cpu=%d\n", parser.isSet(cpu) ? 1 : 0);
    // A descriptor option that is not given is printed as -1.
    std::printf("cgroup-fd=%d\n", parser.isSet(cgroupFd) ? parser.value(cgroupFd).toInt() : -1);
    std::printf("ro-fd=%d\n", parser.isSet(outputFd) ? parser.value(outputFd).toInt() : -1);
    std::printf("ignore-sigpipe=%d\n", parser.isSet(ignorePipe) ? 1 : 0);
    // The program is the first positional argument, so it comes out as the first "arg=" line.
    for (const QString& argument : positional)
        printLine("arg", argument);
    std::fflush(stdout);
    // qCritical quotes a QString, giving Program not found: "name" on standard error, the same
    // form the dump writes.
    qCritical() << "Program not found:" << positional.first();
    return 0;
}
