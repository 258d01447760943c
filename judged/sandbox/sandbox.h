#ifndef JUDGED_SANDBOX_SANDBOX_H
#define JUDGED_SANDBOX_SANDBOX_H

// The sandbox in which judged runs every contestant program, compiler and
// checker.
//
// How it works. open() starts bubblewrap (bwrap) once, with our agent
// (sandboxagent) inside and one end of a SOCK_SEQPACKET socket; the agent
// answers "ready". Before that, when judged runs as root, open() mounts a
// tmpfs of scratchLimitBytes on the scratch directory and the child that
// becomes bwrap drops to the sandbox user (userId/groupId, nobody by
// default), so nothing of the sandbox holds root's uid on the host; as an
// ordinary user, judged's own uid is the sandbox's. bwrap gives the agent
// new user, process, network, IPC, UTS and cgroup namespaces and a root
// file system of its own: /usr and the /bin, /lib* links read-only, the few
// files of /etc that compilers and interpreters read, a fresh /proc and
// /dev, the scratch directory as /box (the only writable host directory),
// /tmp as a link to /box/.tmp, progrun and the agent under /judge, and the
// binds of the configuration. Everything else of the host is absent.
//
// run() sends one request, with the descriptors the run needs (its input,
// pipes, its cgroup) passed along the socket. The agent starts progrun in a
// user and process namespace made for that run alone, with rlimits
// (processes, file size, stack, descriptors, no core files) and a
// system-call filter (no new namespaces, mounts, keyrings, tracing, sockets
// other than AF_UNIX); progrun runs the program in a session of its own
// under the CPU time and memory limit of the whole process tree and writes
// its statistics into a memory file the program cannot reach. When progrun
// ends, the kernel ends everything the run left behind. The agent answers
// with progrun's report, and the verdict is decided from it (RunVerdict).
// Where the judge was given a cgroup (runcgroups.h), every run gets one of
// its own too, and the kernel's memory limit and peak count instead.
//
// The sandbox ends when the Sandbox is destroyed, and also when judged dies
// in any way: bwrap is started with --die-with-parent from a thread that
// lives as long as the process, and the agent ends when its socket closes.
//
// The costs: open() some 25-35 ms on a 2-core machine (bubblewrap's
// namespaces and mounts, a trial run of the run namespaces, the scratch mount);
// a run adds little more than progrun's own start. Open one sandbox per
// submission (or per worker) and run all tests in it, with clearScratch()
// between tests.
//
// Threads: different Sandbox objects may be used at the same time by any
// threads, of one or several processes. One Sandbox serves one call at a
// time (run() holds a lock; the other calls belong to the same thread).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

struct SandboxLimits
{
    // Time limit in milliseconds, progrun's -t with --cpu: the CPU time of
    // the program and everything it starts; the elapsed time is cut at twice
    // the limit plus one second. Negative: none.
    int timeLimitMs = 1000;
    // progrun's -m: the largest resident memory of the whole process tree
    // in KB; 0: none.
    quint64 memoryLimitKB = 262144;
    // The largest size of every file the run writes: its standard output
    // and error, files in /box and /tmp (RLIMIT_FSIZE); 0: none. A run whose
    // output reached it, or that filled the scratch space, is
    // OutputLimitExceeded.
    quint64 outputLimitBytes = 64 << 20;
    // Processes and threads the program may have at the same time, its own
    // first thread included: 1 means no fork and no thread; a compiler needs
    // a few (gcc starts cc1, as, collect2 and ld), a Java program dozens.
    // Negative: no cap. Only an isolated sandbox (or a run's cgroup) can
    // enforce it.
    int maxProcesses = 2;
    // Stack size in bytes; 0: as large as the memory limit (the system's
    // default when there is no memory limit).
    quint64 stackLimitBytes = 0;
    // Descriptors the program may have open at once; 0: the system's default.
    int maxOpenFiles = 64;

    // Limits for a compiler run: 10 s of CPU time, 2 GiB for all its
    // processes, 64 MiB a file (the program and the messages), 256
    // processes and threads (gcc starts cc1, as, collect2 and ld; javac and
    // kotlinc are Java programs with dozens of threads), 256 descriptors.
    static SandboxLimits forCompiler()
    {
        SandboxLimits limits;
        limits.timeLimitMs = 10000;
        limits.memoryLimitKB = 2 * 1024 * 1024;
        limits.outputLimitBytes = 64 << 20;
        limits.maxProcesses = 256;
        limits.maxOpenFiles = 256;
        return limits;
    }
};

// A host file or directory shown inside the sandbox. sandboxPath is
// absolute and outside /box, /tmp, /proc, /dev and /judge, e.g. "/program"
// or "/checker". The sandbox user must be able to read it (judged running
// as root: bwrap runs as the sandbox user, so every directory on the way to
// it must be searchable by that user).
struct SandboxBind
{
    QString hostPath;
    QString sandboxPath;
    bool writable = false;
};

// Where the sandbox's programs are. Empty paths mean: progrun and
// sandboxagent beside the running program, bwrap from PATH.
struct SandboxTools
{
    QString runnerPath;
    QString agentPath;
    QString bwrapPath;
};

struct SandboxConfig
{
    // A host directory, created by the caller and empty when open() is
    // called; the only writable host directory, seen inside as /box (the
    // working directory). /tmp inside is its subdirectory .tmp, which open()
    // and clearScratch() create. When judged runs as root, open() mounts a
    // tmpfs of scratchLimitBytes (and a bounded number of files) on it (the
    // destructor unmounts it; a mount left by a crashed judge is replaced by
    // the next open()), so the sandbox cannot fill the disk or the memory;
    // as an ordinary user, only each file is capped (outputLimitBytes).
    // Every directory on the way to it must be searchable by the sandbox
    // user.
    QString scratchDir;
    // Extra read-only (or writable) binds, e.g. the compiled program's
    // directory or a checker's files.
    QList<SandboxBind> binds;
    // The size of the scratch tmpfs (as root); 0: the kernel's default for a
    // tmpfs, half the memory.
    quint64 scratchLimitBytes = 256 << 20;
    // false: the development mode, the same calls without isolation (judged
    // prints a loud warning). Paths are then translated: arguments and
    // stream paths that begin with /box or a bind's sandboxPath are rewritten
    // to the host paths, /tmp is the host's, and the process cap and the
    // system-call filter are not applied. As root, the scratch space is
    // mounted and the programs still run as the sandbox user.
    bool isolated = true;
    // The sandbox user and group on the host when judged runs as root.
    uint userId = 65534;
    uint groupId = 65534;
    SandboxTools tools;
    // The judge's own cgroup, when the machine delegates one to it
    // (RunCgroups::detect): every run then gets a cgroup below it with the
    // run's memory and process limits. Empty: progrun's account alone.
    QString runCgroupParent;
};

struct SandboxRun
{
    // The program and its arguments as seen inside: an absolute path or one
    // relative to /box (progrun does not search PATH: "/usr/bin/python3",
    // not "python3").
    QStringList argv;
    // Paths inside (e.g. /box/input), or empty: standard input is then
    // /dev/null, output and errors are discarded.
    QString stdinPath;
    QString stdoutPath;
    QString stderrPath;
    // A host file that is the program's standard input (a test's input):
    // handed over open, read-only, so nothing else of its folder is seen.
    // Where the sandbox runs as the judge's own user, the program gets a
    // sealed copy in memory instead, which it cannot change.
    QString stdinFile;
    // Descriptors of the caller's for the program's standard input and
    // output (the pipes to an interactor), or -1. They are handed over: run()
    // closes them once the agent holds them, so the caller keeps no end of a
    // pipe open that would hide the other side's end.
    int stdinFd = -1;
    int stdoutFd = -1;
    // SIGPIPE ignored: for an interactor, whose partner may stop reading.
    bool ignoreBrokenPipe = false;
    // Extra KEY=VALUE entries on top of the clean environment PATH=/usr/local/bin:/usr/bin:/bin,
    // HOME=/box, LANG=C.UTF-8, TMPDIR=/tmp (an entry with the same key
    // replaces the base one). Nothing of judged's own environment passes.
    QStringList environment;
    SandboxLimits limits;
};

struct SandboxResult
{
    // Decided in this order: the memory limit, the time limit (both as
    // progrun decided), the output cap, a crash (killed by a signal), else
    // Finished. Failed means the sandbox or the runner failed: the judge's
    // error, never the contestant's.
    enum Status {
        Finished,
        TimeLimitExceeded,
        MemoryLimitExceeded,
        Crashed,
        OutputLimitExceeded,
        Failed
    };
    Status status = Failed;
    // The program's exit code when Finished.
    int exitCode = 0;
    // The CPU time of the whole process tree (what the limit compares) and
    // the elapsed time, as progrun measured them.
    int timeMs = 0;
    int wallTimeMs = 0;
    // The peak memory of the whole process tree: the run's cgroup's
    // memory.peak where there is one, else progrun's figure.
    quint64 peakMemoryBytes = 0;
    // When the program ended, on the machine's monotonic clock (the same
    // in every sandbox), -1 when unknown: which of two runs side by side
    // ended first.
    qint64 endedAtNs = -1;
    // The signal that ended the program (Crashed), -1 when unknown.
    int signal = -1;
    // Why it Failed.
    QString error;
};

class Sandbox
{
public:
    // Whether isolated sandboxes can be set up here: bubblewrap is installed,
    // the kernel allows the user namespaces it needs and those of the runs,
    // and progrun and the agent are in place. It opens and closes a sandbox
    // (some 30 ms). On false, *why says what is missing in one line.
    static bool isolationAvailable(QString* why, const SandboxTools& tools = SandboxTools());

    explicit Sandbox(SandboxConfig config);
    // Ends everything started inside and frees the scratch mount.
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // Sets the sandbox up (once per submission). On failure *error holds
    // bubblewrap's or the agent's reason.
    bool open(QString* error);
    // Open and not broken: a sandbox whose agent stopped answering stays
    // broken (every run Failed); make a new one.
    bool isOpen() const;

    // Runs one program to its end (blocking).
    SandboxResult run(const SandboxRun& run);

    // Empties /box, /tmp with it, between tests (the binds stay; an empty
    // .tmp is left for /tmp). Nothing the program left there is followed:
    // links are removed, not read.
    bool clearScratch(QString* error);

    // Files of the scratch directory, by a path relative to it
    // ("output", "feedback/judgemessage.txt"). These never follow a
    // symbolic link and only take regular files, so a program cannot make
    // the judge read, write or remove a host file by leaving a link in /box:
    // read what a run wrote only through them, never with QFile on
    // scratchDir.
    //
    // Reads at most maxBytes; *ok is false when the name is no regular file
    // (missing, a link, a FIFO, a directory); *complete, when given, tells
    // whether the whole file was read.
    QByteArray readScratchFile(const QString& name, qint64 maxBytes, bool* ok,
                               bool* complete = nullptr) const;
    // Creates or replaces a file the program can read (and execute).
    bool writeScratchFile(const QString& name, const QByteArray& data, bool executable,
                          QString* error);
    // Creates a directory the program can write into (e.g. a checker's
    // feedback directory).
    bool makeScratchDir(const QString& name, QString* error);
    // Copies a file out of the scratch directory to a host path, e.g. a
    // compiled program into the directory that later runs bind read-only.
    bool exportScratchFile(const QString& name, const QString& hostPath, qint64 maxBytes,
                           QString* error) const;
    // The same for a file or a whole directory (Java's classes), regular
    // files and directories only.
    bool exportScratchTree(const QString& name, const QString& hostPath, qint64 maxBytes,
                           QString* error) const;
    // Whether the scratch directory holds a regular file or a directory of
    // that name (a link does not count).
    bool holdsScratchEntry(const QString& name) const;
    // Removes a file of the scratch directory (never through a link).
    bool removeScratchFile(const QString& name, QString* error);

    const SandboxConfig& config() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

#endif // JUDGED_SANDBOX_SANDBOX_H
