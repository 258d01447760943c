#ifndef PROGRUN_KERNELACCOUNT_H
#define PROGRUN_KERNELACCOUNT_H

#include <cstdint>

// What the kernel accounts to the runner itself: its own peak, and the
// totals of the processes it has reaped (each with what it had reaped in
// turn), which at the end of a run is the whole run.
namespace KernelAccount {

// The peak resident size of this process itself, in KB; 0 when unknown.
std::uint64_t ownPeakKB();

// The largest peak resident size, in KB, among the processes this process
// has reaped (as the kernel accounts it at reaping time). It also covers a
// child's time between its start and exec, when it shared this process's
// memory.
std::uint64_t reapedPeakKB();

// The CPU time (user and system) of the processes this process has reaped,
// and of theirs, in nanoseconds.
std::int64_t reapedCpuNs();

} // namespace KernelAccount

#endif // PROGRUN_KERNELACCOUNT_H
