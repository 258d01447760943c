#include "seccompfilter.h"

#include <cerrno>
#include <cstring>
#include <linux/seccomp.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

const int deniedCalls[] = {
    SCMP_SYS(unshare),
    SCMP_SYS(setns),
    SCMP_SYS(mount),
    SCMP_SYS(umount2),
    SCMP_SYS(pivot_root),
    SCMP_SYS(chroot),
    SCMP_SYS(open_tree),
    SCMP_SYS(move_mount),
    SCMP_SYS(fsopen),
    SCMP_SYS(fsconfig),
    SCMP_SYS(fsmount),
    SCMP_SYS(fspick),
    SCMP_SYS(mount_setattr),
    SCMP_SYS(keyctl),
    SCMP_SYS(add_key),
    SCMP_SYS(request_key),
    SCMP_SYS(ptrace),
    SCMP_SYS(process_vm_readv),
    SCMP_SYS(process_vm_writev),
    SCMP_SYS(pidfd_getfd),
    SCMP_SYS(bpf),
    SCMP_SYS(perf_event_open),
    SCMP_SYS(userfaultfd),
    SCMP_SYS(io_uring_setup),
    SCMP_SYS(io_uring_enter),
    SCMP_SYS(io_uring_register),
    SCMP_SYS(init_module),
    SCMP_SYS(finit_module),
    SCMP_SYS(delete_module),
    SCMP_SYS(kexec_load),
    SCMP_SYS(kexec_file_load),
    SCMP_SYS(swapon),
    SCMP_SYS(swapoff),
    SCMP_SYS(reboot),
    SCMP_SYS(acct),
    SCMP_SYS(quotactl),
    SCMP_SYS(lookup_dcookie),
    SCMP_SYS(name_to_handle_at),
    SCMP_SYS(open_by_handle_at),
    // Memory that no resident size shows, and that could outlive a run in
    // the sandbox's IPC namespace and carry data to the next test; memory
    // hidden even from the kernel's own view (memfd_secret).
    SCMP_SYS(memfd_create),
    SCMP_SYS(memfd_secret),
    SCMP_SYS(shmget),
    SCMP_SYS(shmat),
    SCMP_SYS(shmctl),
    SCMP_SYS(msgget),
    SCMP_SYS(msgsnd),
    SCMP_SYS(msgrcv),
    SCMP_SYS(msgctl),
    SCMP_SYS(semget),
    SCMP_SYS(semop),
    SCMP_SYS(semtimedop),
    SCMP_SYS(semctl),
    SCMP_SYS(mq_open),
    SCMP_SYS(mq_unlink),
    SCMP_SYS(mq_timedsend),
    SCMP_SYS(mq_timedreceive),
    SCMP_SYS(mq_notify),
    SCMP_SYS(mq_getsetattr),
};

const unsigned long namespaceFlags[] = {CLONE_NEWUSER, CLONE_NEWNS,  CLONE_NEWPID,   CLONE_NEWNET,
                                        CLONE_NEWUTS,  CLONE_NEWIPC, CLONE_NEWCGROUP};

bool addRules(scmp_filter_ctx context)
{
    for (const int call : deniedCalls) {
        if (seccomp_rule_add(context, SCMP_ACT_ERRNO(EPERM), call, 0) != 0)
            return false;
    }
    // clone's first argument holds the flags; any namespace flag is refused.
    for (const unsigned long flag : namespaceFlags) {
        if (seccomp_rule_add(context, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                             SCMP_A0(SCMP_CMP_MASKED_EQ, flag, flag))
            != 0)
            return false;
    }
    // Sockets: only the local kind (AF_UNIX) a runtime may use between its
    // own threads; no network, netlink, vsock or other family, whatever the
    // namespaces would leave reachable.
    for (const int call : {SCMP_SYS(socket), SCMP_SYS(socketpair)}) {
        if (seccomp_rule_add(context, SCMP_ACT_ERRNO(EAFNOSUPPORT), call, 1,
                             SCMP_A0(SCMP_CMP_NE, AF_UNIX))
            != 0)
            return false;
    }
    return seccomp_rule_add(context, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
}

// libseccomp writes the program to a descriptor; a memory file takes it.
bool exportProgram(scmp_filter_ctx context, std::vector<sock_filter>* program)
{
    const int fd = memfd_create("seccomp", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = seccomp_export_bpf(context, fd) == 0;
    const off_t size = lseek(fd, 0, SEEK_END);
    ok = ok && size > 0 && size % off_t(sizeof(sock_filter)) == 0;
    if (ok) {
        program->resize(size_t(size) / sizeof(sock_filter));
        ok = pread(fd, program->data(), size_t(size), 0) == size;
    }
    close(fd);
    return ok;
}

} // namespace

bool SeccompFilter::build(std::string* error)
{
    scmp_filter_ctx context = seccomp_init(SCMP_ACT_ALLOW);
    if (!context) {
        *error = "cannot set up the system-call filter";
        return false;
    }
    const bool ok = seccomp_attr_set(context, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) == 0
                    && addRules(context) && exportProgram(context, &m_program);
    seccomp_release(context);
    if (!ok)
        *error = "cannot build the system-call filter";
    return ok;
}

bool SeccompFilter::install() const
{
    sock_fprog program{};
    program.len = static_cast<unsigned short>(m_program.size());
    program.filter = const_cast<sock_filter*>(m_program.data());
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
           && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}
