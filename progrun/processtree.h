#ifndef PROGRUN_PROCESSTREE_H
#define PROGRUN_PROCESSTREE_H

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// Every process of a run, read from /proc: the runner's descendants. The
// runner is the child subreaper of its run (or the first process of the
// run's process namespace), so what the program starts stays below it even
// when its parent ends; a program cannot leave the tree.
//
// The descendants are found through the "children" files of every thread
// (/proc/<pid>/task/<tid>/children), starting from the runner's own thread
// (/proc/thread-self), so the numbers are those of the process namespace
// /proc belongs to, whichever namespace the runner itself is in.
namespace ProcessTree {

struct Sample
{
    // The sum of the processes' peak resident sizes (VmHWM): a process that
    // held memory for a moment between two samples still counts with it.
    std::uint64_t memoryKB = 0;
    // The largest peak resident size of a single process.
    std::uint64_t largestKB = 0;
    // CPU time of the processes and of the children they have already
    // waited for (utime, stime, cutime, cstime), in nanoseconds.
    std::int64_t cpuNs = 0;
    int processes = 0;
};

// The runner's descendants now, as /proc numbers them.
std::vector<pid_t> members();
Sample sample();

// Parses the text of /proc/<pid>/stat: the four CPU times in clock ticks
// (utime + stime + cutime + cstime). False for a text that is not one.
bool parseStatTicks(const std::string& text, std::uint64_t* ticks);
// The decimal numbers of a "children" file, separated by blanks.
std::vector<pid_t> parseChildren(const std::string& text);

} // namespace ProcessTree

#endif // PROGRUN_PROCESSTREE_H
