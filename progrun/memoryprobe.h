#ifndef PROGRUN_MEMORYPROBE_H
#define PROGRUN_MEMORYPROBE_H

#include <cstdint>
#include <string>
#include <sys/types.h>

// Reads the resident memory of a running process from /proc/<pid>/status.
//
// The sample is the kernel's peak resident size (VmHWM), so a spike that
// falls between two samples still counts; VmRSS stands in on kernels that
// lack it. A process that has gone (or is a zombie, which has no memory
// left) gives no sample.
class MemoryProbe
{
public:
    // Probes a child of this process. The runner may live in a process
    // namespace of its own below the one /proc belongs to (inside the
    // judge's sandbox); the child is then looked up under the number /proc
    // knows it by.
    static MemoryProbe forChild(pid_t pid);

    // False when there is nothing to read; *kb is then left untouched.
    bool sampleKB(std::uint64_t* kb) const;

    // The peak resident size of this process itself, 0 when unknown.
    static std::uint64_t ownPeakKB();

    // The largest peak resident size, in KB, among the children this process
    // has already reaped (as the kernel accounts it at reaping time). It also
    // covers a child's time between its start and exec, when it shared this
    // process's memory.
    static std::uint64_t reapedChildrenPeakKB();

private:
    explicit MemoryProbe(std::string statusPath);

    std::string m_statusPath;
};

#endif // PROGRUN_MEMORYPROBE_H
