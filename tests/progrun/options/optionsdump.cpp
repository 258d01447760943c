// progrun's command-line reading on its own: prints what progrun's parser
// read (or what progrun prints for help, version and usage errors) in the
// form optionsoracle prints Qt's reading, for tst_progrunoptions.

#include "messagetext.h"
#include "runneroptions.h"

#include <cstdio>

int main(int argc, char* argv[])
{
    RunnerOptions options;
    // parse sorts the command line into a usage error, version, help, full help or a run; every
    // case but a run prints its text and ends here, with 1 for a usage error and 0 otherwise,
    // before any program check.
    const RunnerOptions::Request request = options.parse(argc, argv);
    switch (request) {
    case RunnerOptions::UsageError:
        std::fputs(options.usageErrorText().c_str(), stderr);
        return 1;
    case RunnerOptions::ShowVersion:
        std::fputs(options.versionText().c_str(), stdout);
        return 0;
    case RunnerOptions::ShowHelp:
    case RunnerOptions::ShowHelpAll:
        std::fputs(options.helpText(request == RunnerOptions::ShowHelpAll).c_str(), stdout);
        return 0;
    case RunnerOptions::Run:
        break;
    }
    // A run with no program ends with status 2, as the oracle does when it has no first positional
    // argument.
    if (!options.hasProgram()) {
        MessageText::write("No program specified. Use --help for usage.");
        return 2;
    }
    std::printf("t=%d\n", options.timeLimitMs());
    // Printed unsigned, as the oracle prints its limit after clamping it to 4294967295, so both
    // outputs can be compared line by line.
    std::printf("m=%u\n", options.memoryLimitKB());
    std::printf("ri=%s\nro=%s\n", options.inputPath().c_str(), options.outputPath().c_str());
    std::printf("err=%s\nstats=%s\n", options.errorPath().c_str(), options.statsPath().c_str());
    std::printf("cpu=%d\n", options.cpuTime() ? 1 : 0);
    std::printf("cgroup-fd=%d\n", options.cgroupProcsFd());
    std::printf("ro-fd=%d\n", options.outputFd());
    std::printf("ignore-sigpipe=%d\n", options.ignoreBrokenPipe() ? 1 : 0);
    // The program is the first "arg=" line and its arguments follow in order, matching the
    // oracle's one line per positional argument.
    std::printf("arg=%s\n", options.program().c_str());
    for (const std::string& argument : options.arguments())
        std::printf("arg=%s\n", argument.c_str());
    std::fflush(stdout);
    // Standard output is flushed first so the figures are complete before this closing message,
    // which takes the same form as the oracle's last line on standard error.
    MessageText::write("Program not found: " + MessageText::quoted(options.program()));
    return 0;
}
