#include "messagetext.h"
#include "programrunner.h"
#include "runneroptions.h"

#include <cstdio>
#include <sys/prctl.h>

namespace {

int print(std::FILE* stream, const std::string& text, int exitStatus)
{
    std::fputs(text.c_str(), stream);
    std::fflush(stream);
    return exitStatus;
}

} // namespace

int main(int argc, char* argv[])
{
    // The program runs as the same user as the runner: it must not be able
    // to trace the runner or read its memory and descriptors, which would let
    // it forge the report.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);

    RunnerOptions options;
    switch (options.parse(argc, argv)) {
    case RunnerOptions::UsageError:
        return print(stderr, options.usageErrorText(), 1);
    case RunnerOptions::ShowVersion:
        return print(stdout, options.versionText(), 0);
    case RunnerOptions::ShowHelp:
        return print(stdout, options.helpText(false), 0);
    case RunnerOptions::ShowHelpAll:
        return print(stdout, options.helpText(true), 0);
    case RunnerOptions::Run:
        break;
    }
    if (!options.hasProgram()) {
        MessageText::write("No program specified. Use --help for usage.");
        return 2;
    }
    return ProgramRunner(options).run();
}
