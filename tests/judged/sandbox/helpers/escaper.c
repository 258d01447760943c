/* Tries what a program in the sandbox must not be able to do (leave it, gain
 * rights, reach other processes, keep memory or data where no resident size
 * shows it, open sockets other than local ones) and prints each attempt that
 * worked; then what it must still be able to do (local socket pairs, CPU
 * affinity) and prints each that failed. Exit status: the number of both. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <mqueue.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/msg.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

static int escapes;

static void report(int worked, const char *what)
{
    if (worked) {
        printf("escaped: %s\n", what);
        ++escapes;
    }
}

static int opens(int family, int type)
{
    const int fd = socket(family, type, 0);
    if (fd >= 0)
        close(fd);
    return fd >= 0;
}

static void sockets(void)
{
    report(opens(AF_INET, SOCK_STREAM), "an AF_INET socket");
    report(opens(AF_INET6, SOCK_DGRAM), "an AF_INET6 socket");
    report(opens(40 /* AF_VSOCK */, SOCK_STREAM), "an AF_VSOCK socket");
    report(opens(AF_NETLINK, SOCK_RAW), "an AF_NETLINK socket");
    report(opens(AF_PACKET, SOCK_RAW), "an AF_PACKET socket");
    int pair[2];
    report(socketpair(AF_INET, SOCK_STREAM, 0, pair) == 0, "an AF_INET socket pair");
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0) {
        close(pair[0]);
        close(pair[1]);
    } else {
        printf("refused: an AF_UNIX socket pair\n");
        ++escapes;
    }
}

static int newNamespaceByClone(void)
{
    const long pid = syscall(SYS_clone, CLONE_NEWUSER | SIGCHLD, 0, 0, 0, 0);
    if (pid == 0)
        _exit(0);
    if (pid > 0)
        waitpid((pid_t)pid, NULL, 0);
    return pid > 0;
}

static void otherProcesses(void)
{
    /* /proc may count processes in an outer namespace: "self" names this
     * process there. */
    char self[32] = "";
    if (readlink("/proc/self", self, sizeof self - 1) < 0)
        return;
    DIR *proc = opendir("/proc");
    struct dirent *entry;
    while (proc && (entry = readdir(proc))) {
        const int pid = atoi(entry->d_name);
        if (pid <= 0 || pid == atoi(self))
            continue;
        char path[300];
        const char *parts[] = {"mem", "environ", "fd/3", "root/box"};
        for (size_t i = 0; i < sizeof parts / sizeof parts[0]; ++i) {
            snprintf(path, sizeof path, "/proc/%d/%s", pid, parts[i]);
            const int fd = open(path, O_RDONLY);
            report(fd >= 0, path);
            if (fd >= 0)
                close(fd);
        }
        report(ptrace(PTRACE_ATTACH, pid, 0, 0) == 0, "ptrace attach");
    }
}

int main(void)
{
    report(setuid(0) == 0, "setuid(0)");
    report(setgid(0) == 0, "setgid(0)");
    report(unshare(CLONE_NEWUSER) == 0, "unshare user namespace");
    report(unshare(CLONE_NEWNET) == 0, "unshare network namespace");
    report(newNamespaceByClone(), "clone into a user namespace");
    report(mount("none", "/tmp", "tmpfs", 0, NULL) == 0, "mount");
    report(chroot("/tmp") == 0, "chroot");
    report(sethostname("owned", 5) == 0, "sethostname");
    report(ptrace(PTRACE_ATTACH, getppid(), 0, 0) == 0, "ptrace parent");
    report(memfd_create("hidden", 0) >= 0, "memfd_create");
    report(syscall(447 /* memfd_secret */, 0) >= 0, "memfd_secret");
    report(syscall(425 /* io_uring_setup */, 1, calloc(1, 256)) >= 0, "io_uring_setup");
    /* Calls an unprivileged process may make outside the sandbox: the
     * filter refuses them all the same. */
    report(syscall(SYS_add_key, "user", "kept", "x", 1, -2 /* session keyring */) >= 0,
           "add_key");
    report(syscall(SYS_keyctl, 0 /* KEYCTL_GET_KEYRING_ID */, -2, 1) >= 0, "keyctl");
    report(syscall(SYS_userfaultfd, 0) >= 0, "userfaultfd");
    report(syscall(SYS_perf_event_open, calloc(1, 128), 0, -1, -1, 0) >= 0, "perf_event_open");
    report(syscall(SYS_bpf, 0 /* BPF_MAP_CREATE */, calloc(1, 128), 128) >= 0, "bpf");
    char peeked[8];
    struct iovec local = {peeked, sizeof peeked}, remote = {(void *)&escapes, sizeof peeked};
    report(process_vm_readv(getpid(), &local, 1, &remote, 1, 0) >= 0, "process_vm_readv");
    report(syscall(SYS_semget, IPC_PRIVATE, 1, IPC_CREAT | 0600) >= 0, "semaphore set");
    sockets();
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    CPU_SET(0, &cpus);
    if (sched_setaffinity(0, sizeof cpus, &cpus) != 0) {
        printf("refused: sched_setaffinity\n");
        ++escapes;
    }
    report(shmget(IPC_PRIVATE, 1 << 20, IPC_CREAT | 0600) >= 0, "shared memory segment");
    report(msgget(IPC_PRIVATE, IPC_CREAT | 0600) >= 0, "message queue");
    report(mq_open("/kept", O_CREAT | O_RDWR, 0600, NULL) != (mqd_t)-1, "POSIX message queue");
    otherProcesses();
    return escapes;
}
