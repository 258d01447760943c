/*
 * Reads the runner's own peak resident size from /proc/self/status, and through
 * getrusage(RUSAGE_CHILDREN) the peak and CPU totals of the children it has waited for.
 */
#include "kernelaccount.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

rusage children()
{
    struct rusage usage
    {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage;
}

} // namespace

namespace KernelAccount {

std::uint64_t ownPeakKB()
{
    // The kernel's high-water mark of this process, "VmHWM:   1234 kB".
    char buffer[4096];
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (got <= 0)
        return 0;
    buffer[got] = '\0';
    const char* field = std::strstr(buffer, "VmHWM:");
    // strtoull skips the spaces after the colon and stops at " kB", so "VmHWM:   1234 kB" gives
    // 1234.
    return field ? std::strtoull(field + 6, nullptr, 10) : 0;
}

std::uint64_t reapedPeakKB()
{
    // Linux reports ru_maxrss in kilobytes.
    return std::uint64_t(children().ru_maxrss);
}

std::int64_t reapedCpuNs()
{
    const rusage usage = children();
    const auto ns = [](const timeval& time) {
        // Example: 1 s and 250000 µs become 1250000000 ns.
        return std::int64_t(time.tv_sec) * 1000000000 + std::int64_t(time.tv_usec) * 1000;
    };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
}

} // namespace KernelAccount
