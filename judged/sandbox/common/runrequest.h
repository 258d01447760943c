#ifndef JUDGED_SANDBOX_RUNREQUEST_H
#define JUDGED_SANDBOX_RUNREQUEST_H

#include "wiremessage.h"

#include <string>
#include <vector>

// One run as the judge asks the agent for it: the program with its
// arguments and environment, its standard streams (paths as the program
// sees them, relative ones inside the working directory), and its limits.
struct RunRequest
{
    std::vector<std::string> argv;
    std::vector<std::string> environment;
    std::string workingDirectory;
    std::string stdinPath;
    std::string stdoutPath;
    std::string stderrPath;
    long long timeLimitMs = 1000;
    long long memoryLimitKB = 0;
    long long outputLimitBytes = 0;
    long long maxProcesses = 0;
    long long stackLimitBytes = 0;
    long long maxOpenFiles = 64;
    // Directories whose files count against the output limit and whose
    // file systems count as the scratch space (the working directory, /tmp).
    std::vector<std::string> scratchDirectories;

    static bool fromMessage(const WireMessage& message, RunRequest* request, std::string* error);
    WireMessage toMessage() const;
};

#endif // JUDGED_SANDBOX_RUNREQUEST_H
