#ifndef JUDGED_SANDBOX_RUNREQUEST_H
#define JUDGED_SANDBOX_RUNREQUEST_H

#include "wiremessage.h"

#include <string>
#include <vector>

// One run as the judge asks the agent for it: the program with its
// arguments and environment, its standard streams (paths as the program
// sees them, relative ones inside the working directory, or descriptors
// that travel with the request), and its limits.
struct RunRequest
{
    std::vector<std::string> argv;
    std::vector<std::string> environment;
    std::string workingDirectory;
    std::string stdinPath;
    std::string stdoutPath;
    std::string stderrPath;
    // Descriptors on the side that holds the request, -1 for none: the
    // program's standard input and output (a test's input, a pipe) instead
    // of the paths, and a cgroup.procs file for the program to join.
    int stdinDescriptor = -1;
    int stdoutDescriptor = -1;
    int cgroupDescriptor = -1;
    bool ignoreBrokenPipe = false;
    long long timeLimitMs = 1000;
    long long memoryLimitKB = 0;
    long long outputLimitBytes = 0;
    long long maxProcesses = 0;
    long long stackLimitBytes = 0;
    long long maxOpenFiles = 64;
    // Directories whose files count against the output limit and whose
    // file systems count as the scratch space (the working directory, /tmp).
    std::vector<std::string> scratchDirectories;

    // The descriptors are those that came with the message; the request
    // takes the ones it names (the caller keeps the duty to close them all).
    static bool fromMessage(const WireMessage& message, const std::vector<int>& descriptors,
                            RunRequest* request, std::string* error);
    // The message, and in *descriptors those to send with it.
    WireMessage toMessage(std::vector<int>* descriptors) const;
};

#endif // JUDGED_SANDBOX_RUNREQUEST_H
