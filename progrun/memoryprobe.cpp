#include "memoryprobe.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace {

// /proc/<pid>/status is about 1.5 KB; a buffer on the stack holds it whole.
constexpr size_t statusBufferSize = 8192;

// Reads a small /proc file whole; the text starts with a newline so that
// every field can be matched as "\nName:".
size_t readProcFile(const char* path, char* buffer, size_t size)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    size_t length = 0;
    buffer[length++] = '\n';
    while (length < size - 1) {
        const ssize_t got = ::read(fd, buffer + length, size - 1 - length);
        if (got <= 0)
            break;
        length += size_t(got);
    }
    ::close(fd);
    buffer[length] = '\0';
    return length;
}

bool readField(const char* text, const char* name, std::uint64_t* value)
{
    const std::string key = std::string("\n") + name + ':';
    const char* at = std::strstr(text, key.c_str());
    if (!at)
        return false;
    char* end = nullptr;
    const unsigned long long number = std::strtoull(at + key.size(), &end, 10);
    if (end == at + key.size())
        return false;
    *value = number;
    return true;
}

// The number of the process in the process namespace of /proc, which a
// pidfd's fdinfo gives ("Pid:"); the child's own number when there is no
// such file (kernels before 5.3).
pid_t procNumber(pid_t pid)
{
    const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0)
        return pid;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fdinfo/%d", pidfd);
    char buffer[1024];
    std::uint64_t number = 0;
    const bool found = readProcFile(path, buffer, sizeof buffer) > 0
                       && readField(buffer, "Pid", &number) && number > 0;
    ::close(pidfd);
    return found ? pid_t(number) : pid;
}

} // namespace

MemoryProbe::MemoryProbe(std::string statusPath)
    : m_statusPath(std::move(statusPath))
{
}

MemoryProbe MemoryProbe::forChild(pid_t pid)
{
    return MemoryProbe("/proc/" + std::to_string(procNumber(pid)) + "/status");
}

bool MemoryProbe::sampleKB(std::uint64_t* kb) const
{
    char buffer[statusBufferSize];
    if (readProcFile(m_statusPath.c_str(), buffer, sizeof buffer) == 0)
        return false;
    return readField(buffer, "VmHWM", kb) || readField(buffer, "VmRSS", kb);
}

std::uint64_t MemoryProbe::ownPeakKB()
{
    std::uint64_t kb = 0;
    MemoryProbe("/proc/self/status").sampleKB(&kb);
    return kb;
}

std::uint64_t MemoryProbe::reapedChildrenPeakKB()
{
    struct rusage usage
    {};
    if (getrusage(RUSAGE_CHILDREN, &usage) != 0)
        return 0;
    // Linux reports ru_maxrss in kilobytes.
    return std::uint64_t(usage.ru_maxrss);
}
