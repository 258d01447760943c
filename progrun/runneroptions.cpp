/*
 * Turns the command line into the runner's settings and into the help, version and usage texts.
 * parse registers every option with an OptionParser, lets it split the arguments, then answers a
 * help or version request before reading any value, so those requests leave the limits at their
 * defaults. The first positional argument becomes the program and the rest its arguments; the
 * texts are built from fixed strings and the executable name that parse records.
 */
#include "runneroptions.h"

#include "numbertext.h"
#include "optionparser.h"

#include <algorithm>
#include <climits>

namespace {

const char description[] = R"(Run user program with formatted output

Exit status: the program's own exit code when it finishes normally;
201 when the time limit is exceeded, 202 when the memory limit is exceeded,
203 when the program crashes; 2 when no program is given or it cannot be
started; 1 on a command-line error; 0 after help or version.
The "Exit code:" message and the statistics file carry the full
32-bit code (-2147483647, -2147483646, -2147483645 for these three).

)";

const char optionsHelp[] = R"(Options:
  -h, --help           Displays help on commandline options.
  --help-all           Displays help including Qt specific options.
  -v, --version        Displays version information.
  -t <timeout>         Time limit in milliseconds
  -m <memory>          Memory limit in KB
  --ri <input>         Input file path
  --ro <output>        Output file path
  --err <error>        Error output file path
  --stats <statsfile>  Output statistics to file
  --cpu                Apply the time limit to the CPU time of the program and
                       its processes; end it after twice the limit plus one
                       second of elapsed time
  --cgroup-fd <fd>     Descriptor of a cgroup.procs file the program joins
  --ro-fd <fd>         Output to this open descriptor instead of a file
  --ignore-sigpipe     Start the program with SIGPIPE ignored

Arguments:
  program              User program to run
  args                 Arguments for user program (optional)
)";

// The long form also lists the option the runner accepts and ignores for
// compatibility: it used to belong to the Qt application object.
const char allOptionsHelp[] = R"(Options:
  -h, --help               Displays help on commandline options.
  --help-all               Displays help including Qt specific options.
  -v, --version            Displays version information.
  -t <timeout>             Time limit in milliseconds
  -m <memory>              Memory limit in KB
  --ri <input>             Input file path
  --ro <output>            Output file path
  --err <error>            Error output file path
  --stats <statsfile>      Output statistics to file
  --cpu                    Apply the time limit to the CPU time of the program
                           and its processes; end it after twice the limit plus
                           one second of elapsed time
  --cgroup-fd <fd>         Descriptor of a cgroup.procs file the program joins
  --ro-fd <fd>             Output to this open descriptor instead of a file
  --ignore-sigpipe         Start the program with SIGPIPE ignored
  --qmljsdebugger <value>  Activates the QML/JS debugger with a specified port.
                           The value must be of format port:1234[,block].
                           "block" makes the application wait for a connection.

Arguments:
  program                  User program to run
  args                     Arguments for user program (optional)
)";

// Reads the text as an unsigned 64-bit number and clamps it to UINT_MAX, so 5000000000 reads as
// 4294967295 KB.
unsigned parseMemoryLimit(const std::string& text)
{
    // Wrapping an oversized value into 32 bits could turn a huge limit into a
    // tiny one (4294967297 would become 1 KB); the largest limit is the honest reading.
    return unsigned(std::min<unsigned long long>(NumberText::readUnsigned64(text), UINT_MAX));
}

// Positions that addOptions gets back from the parser, which parse uses to ask for each option's
// presence and value.
struct OptionIndexes
{
    int help, helpAll, version, time, memory, input, output, error, stats, cpu, cgroupFd, outputFd,
        ignorePipe;
};

OptionIndexes addOptions(OptionParser* parser)
{
    OptionIndexes index{};
    index.help = parser->addOption({{"h", "help"}, "", ""});
    index.helpAll = parser->addOption({{"help-all"}, "", ""});
    index.version = parser->addOption({{"v", "version"}, "", ""});
    // -t and -m carry the texts 1000 and 102400 as defaults, since parse reads their values
    // without checking isSet.
    index.time = parser->addOption({{"t"}, "timeout", "1000"});
    index.memory = parser->addOption({{"m"}, "memory", "102400"});
    index.input = parser->addOption({{"ri"}, "input", ""});
    index.output = parser->addOption({{"ro"}, "output", ""});
    index.error = parser->addOption({{"err"}, "error", ""});
    index.stats = parser->addOption({{"stats"}, "statsfile", ""});
    index.cpu = parser->addOption({{"cpu"}, "", ""});
    index.cgroupFd = parser->addOption({{"cgroup-fd"}, "fd", ""});
    index.outputFd = parser->addOption({{"ro-fd"}, "fd", ""});
    index.ignorePipe = parser->addOption({{"ignore-sigpipe"}, "", ""});
    // --qmljsdebugger is registered so the parser accepts it with its value, but its index is
    // dropped and parse never reads it.
    parser->addOption({{"qmljsdebugger"}, "value", ""});
    return index;
}

} // namespace

RunnerOptions::Request RunnerOptions::parse(int argc, const char* const* argv)
{
    // With no argv[0] the usage and help texts name the runner progrun.
    m_executable = argc > 0 ? argv[0] : "progrun";
    OptionParser parser;
    const OptionIndexes index = addOptions(&parser);
    // min(argc, 1) skips the executable name and also copes with an argc of 0, when the range is
    // empty.
    if (!parser.parse(std::vector<std::string>(argv + std::min(argc, 1), argv + argc))) {
        m_error = parser.errorText();
        return UsageError;
    }
    // Version wins over help, and help over help-all, when several are given; none of these
    // requests needs a program.
    if (parser.isSet(index.version))
        return ShowVersion;
    if (parser.isSet(index.help))
        return ShowHelp;
    if (parser.isSet(index.helpAll))
        return ShowHelpAll;

    // The limit is kept as read, sign included: a negative value stands for no time limit.
    m_timeLimitMs = NumberText::readInt(parser.value(index.time));
    m_memoryLimitKB = parseMemoryLimit(parser.value(index.memory));
    m_inputPath = parser.value(index.input);
    m_outputPath = parser.value(index.output);
    m_errorPath = parser.value(index.error);
    m_statsPath = parser.value(index.stats);
    m_cpuTime = parser.isSet(index.cpu);
    // An unset descriptor option stays -1, meaning none; a set one is taken as whatever readInt
    // returns.
    m_cgroupProcsFd =
        parser.isSet(index.cgroupFd) ? NumberText::readInt(parser.value(index.cgroupFd)) : -1;
    m_outputFd =
        parser.isSet(index.outputFd) ? NumberText::readInt(parser.value(index.outputFd)) : -1;
    m_ignoreBrokenPipe = parser.isSet(index.ignorePipe);

    std::vector<std::string> positional = parser.positionalArguments();
    // Without positional arguments the program stays empty and hasProgram lets the caller report
    // it; everything after the program is passed on in order.
    if (!positional.empty()) {
        m_program = positional.front();
        positional.erase(positional.begin());
    }
    m_arguments = positional;
    return Run;
}

std::string RunnerOptions::versionText() const
{
    return "ProgramRunner 1.3\n";
}

// The usage line uses the name parse recorded, so helpText is meaningful only after parse; all
// picks the listing that also shows --qmljsdebugger.
std::string RunnerOptions::helpText(bool all) const
{
    return "Usage: " + m_executable + " [options] program [args...]\n" + description
           + (all ? allOptionsHelp : optionsHelp);
}
