/*
 * Converts a RunRequest to and from a WireMessage. toMessage writes repeated "arg", "env" and
 * "scratch" values and the six limits by name. For each descriptor that is set, it writes the
 * descriptor's index into a vector that travels beside the message. fromMessage reads all this
 * back, turns indices into the received descriptors, and checks the program, working directory and
 * limits.
 */
#include "runrequest.h"

namespace {

// These orders must match the numbers and ownDescriptors arrays in both functions.
const char* const numberNames[] = {"time", "memory", "output", "processes", "stack", "files"};
const char* const descriptorNames[] = {"stdinFd", "stdoutFd", "cgroupFd"};

} // namespace

bool RunRequest::fromMessage(const WireMessage& message, const std::vector<int>& descriptors,
                             RunRequest* request, std::string* error)
{
    RunRequest run;
    run.argv = message.values("arg");
    run.environment = message.values("env");
    run.workingDirectory = message.value("cwd");
    run.stdinPath = message.value("stdin");
    run.stdoutPath = message.value("stdout");
    run.stderrPath = message.value("stderr");
    long long* numbers[] = {&run.timeLimitMs,  &run.memoryLimitKB,   &run.outputLimitBytes,
                            &run.maxProcesses, &run.stackLimitBytes, &run.maxOpenFiles};
    for (size_t i = 0; i < sizeof numbers / sizeof numbers[0]; ++i)
        *numbers[i] = message.number(numberNames[i], -2);
    run.scratchDirectories = message.values("scratch");
    // Only "1" counts as set, and toMessage writes the key only when set.
    run.ignoreBrokenPipe = message.value("ignoreSigpipe") == "1";
    int* ownDescriptors[] = {&run.stdinDescriptor, &run.stdoutDescriptor, &run.cgroupDescriptor};
    for (size_t i = 0; i < 3; ++i) {
        // -1 means none. With two descriptors received, only 0 and 1 are valid indices and 2 is
        // refused.
        const long long index = message.number(descriptorNames[i], -1);
        if (index < -1 || index >= (long long)descriptors.size()) {
            *error = "a descriptor the request names did not come with it";
            return false;
        }
        *ownDescriptors[i] = index < 0 ? -1 : descriptors[size_t(index)];
    }

    if (run.argv.empty() || run.argv.front().empty()) {
        *error = "no program to run";
        return false;
    }
    if (run.workingDirectory.empty()) {
        *error = "no working directory";
        return false;
    }
    for (const long long* number : numbers) {
        if (*number < -1) {
            *error = "a limit is missing or not a number";
            return false;
        }
    }
    *request = run;
    return true;
}

WireMessage RunRequest::toMessage(std::vector<int>* descriptors) const
{
    WireMessage message("run");
    for (const std::string& argument : argv)
        message.add("arg", argument);
    for (const std::string& entry : environment)
        message.add("env", entry);
    message.add("cwd", workingDirectory);
    message.add("stdin", stdinPath);
    message.add("stdout", stdoutPath);
    message.add("stderr", stderrPath);
    const long long numbers[] = {timeLimitMs,  memoryLimitKB,   outputLimitBytes,
                                 maxProcesses, stackLimitBytes, maxOpenFiles};
    for (size_t i = 0; i < sizeof numbers / sizeof numbers[0]; ++i)
        message.add(numberNames[i], std::to_string(numbers[i]));
    for (const std::string& directory : scratchDirectories)
        message.add("scratch", directory);
    if (ignoreBrokenPipe)
        message.add("ignoreSigpipe", "1");
    descriptors->clear();
    const int ownDescriptors[] = {stdinDescriptor, stdoutDescriptor, cgroupDescriptor};
    for (size_t i = 0; i < 3; ++i) {
        // Unset descriptors are skipped, which keeps the indices dense: if only stdout and cgroup
        // are set, stdoutFd is 0 and cgroupFd is 1.
        if (ownDescriptors[i] < 0)
            continue;
        message.add(descriptorNames[i], std::to_string(descriptors->size()));
        descriptors->push_back(ownDescriptors[i]);
    }
    return message;
}
