#include "processtree.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// More processes than any run can hold (the judge caps them far lower):
// a guard against a listing that changes under the walk.
constexpr size_t maximumMembers = 65536;

// Reads a small /proc file whole into text (up to limit bytes).
bool readFile(const std::string& path, std::string* text, size_t limit = 65536)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    text->clear();
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        text->append(buffer, size_t(got));
        if (text->size() >= limit)
            break;
    }
    ::close(fd);
    return true;
}

// A field of /proc/<pid>/status ("\nVmHWM:   1234 kB"); the text starts
// with a newline, so every field is found as "\n<name>:".
bool statusField(const std::string& status, const char* name, std::uint64_t* value)
{
    const std::string key = std::string("\n") + name + ':';
    const size_t at = status.find(key);
    if (at == std::string::npos)
        return false;
    const char* start = status.c_str() + at + key.size();
    char* end = nullptr;
    const unsigned long long number = std::strtoull(start, &end, 10);
    if (end == start)
        return false;
    *value = number;
    return true;
}

std::vector<pid_t> threadsOf(pid_t pid, std::uint64_t threadCount)
{
    if (threadCount <= 1)
        return {pid};
    std::vector<pid_t> threads;
    DIR* tasks = ::opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
    if (!tasks)
        return {pid};
    while (const dirent* entry = ::readdir(tasks)) {
        const long tid = std::atol(entry->d_name);
        if (tid > 0)
            threads.push_back(pid_t(tid));
    }
    ::closedir(tasks);
    return threads;
}

// The children of every thread of the process (a thread that forks is the
// parent of what it starts).
void addChildren(const std::string& taskDirectory, std::vector<pid_t>* found)
{
    std::string text;
    if (!readFile(taskDirectory + "/children", &text))
        return;
    for (const pid_t child : ProcessTree::parseChildren(text)) {
        if (found->size() < maximumMembers
            && std::find(found->begin(), found->end(), child) == found->end())
            found->push_back(child);
    }
}

// Visits every descendant of the runner once, parents before children, with
// the text of its status file ("" when it has just gone).
template<typename Visit>
void walk(Visit visit)
{
    std::vector<pid_t> found;
    addChildren("/proc/thread-self", &found);
    std::string status;
    for (size_t i = 0; i < found.size(); ++i) {
        const pid_t pid = found[i];
        const std::string base = "/proc/" + std::to_string(pid);
        std::uint64_t threads = 1;
        status = "\n";
        std::string text;
        if (readFile(base + "/status", &text))
            status += text;
        statusField(status, "Threads", &threads);
        visit(pid, status);
        for (const pid_t tid : threadsOf(pid, threads))
            addChildren(base + "/task/" + std::to_string(tid), &found);
    }
}

} // namespace

namespace ProcessTree {

std::vector<pid_t> parseChildren(const std::string& text)
{
    std::vector<pid_t> children;
    const char* at = text.c_str();
    for (;;) {
        char* end = nullptr;
        const long number = std::strtol(at, &end, 10);
        if (end == at)
            break;
        if (number > 0)
            children.push_back(pid_t(number));
        at = end;
    }
    return children;
}

bool parseStatTicks(const std::string& text, std::uint64_t* ticks)
{
    // The command name may hold blanks and parentheses: the fields start
    // after the last ')'. utime is field 14, so the 12th after the name.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return false;
    const char* at = text.c_str() + close + 1;
    std::uint64_t sum = 0;
    for (int field = 3; field <= 17; ++field) {
        while (*at == ' ')
            ++at;
        if (*at == '\0')
            return false;
        const char* start = at;
        while (*at != ' ' && *at != '\0')
            ++at;
        if (field >= 14)
            sum += std::strtoull(start, nullptr, 10);
    }
    *ticks = sum;
    return true;
}

std::vector<pid_t> members()
{
    std::vector<pid_t> found;
    walk([&](pid_t pid, const std::string&) { found.push_back(pid); });
    return found;
}

Sample sample()
{
    static const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    Sample result;
    std::string stat;
    walk([&](pid_t pid, const std::string& status) {
        std::uint64_t kb = 0;
        if (statusField(status, "VmHWM", &kb) || statusField(status, "VmRSS", &kb)) {
            result.memoryKB += kb;
            result.largestKB = std::max(result.largestKB, kb);
        }
        std::uint64_t ticks = 0;
        if (readFile("/proc/" + std::to_string(pid) + "/stat", &stat)
            && parseStatTicks(stat, &ticks) && ticksPerSecond > 0)
            result.cpuNs += std::int64_t(ticks * (1000000000ull / std::uint64_t(ticksPerSecond)));
        ++result.processes;
    });
    return result;
}

} // namespace ProcessTree
