#ifndef JUDGED_SANDBOX_SECCOMPFILTER_H
#define JUDGED_SANDBOX_SECCOMPFILTER_H

#include <linux/filter.h>
#include <string>
#include <vector>

// The system-call filter of every run (libseccomp builds it once; each run
// only installs it, just before the runner starts).
//
// Everything is allowed except what a contest program never needs and a
// hostile one would use against the sandbox: new namespaces of its own
// (which would give it a root of its own, file systems outside the memory
// account, a way round the process cap), joining other namespaces, mounts,
// keyrings shared with the host user, tracing, BPF, performance counters,
// userfaultfd, io_uring, kernel modules, memory outside every resident size
// (memory files, secret memory, System V and POSIX IPC), and sockets of any
// family but AF_UNIX. clone3 answers "not implemented", so the C library
// falls back to clone, whose flags the filter can see. Other system-call
// architectures (32-bit calls) kill the process. Everything else, such as
// sched_setaffinity, stays allowed: a runtime may ask for it.
class SeccompFilter
{
public:
    bool build(std::string* error);
    // Installs the filter in the calling process, for good; async-signal-safe.
    bool install() const;

private:
    std::vector<sock_filter> m_program;
};

#endif // JUDGED_SANDBOX_SECCOMPFILTER_H
