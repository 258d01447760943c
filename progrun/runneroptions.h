#ifndef PROGRUN_RUNNEROPTIONS_H
#define PROGRUN_RUNNEROPTIONS_H

#include <string>
#include <vector>

// The runner's command line: limits, redirections, the program and its
// arguments. Malformed numbers read as 0, as the judging program has always
// relied on. Arguments are taken as bytes and handed on unchanged.
class RunnerOptions
{
public:
    // What the command line asks for.
    enum Request { Run, ShowVersion, ShowHelp, ShowHelpAll, UsageError };

    Request parse(int argc, const char* const* argv);

    // The texts for the requests other than Run, exactly as they are
    // printed (help and version on standard output, the usage error on
    // standard error).
    std::string versionText() const;
    std::string helpText(bool all) const;
    std::string usageErrorText() const { return "ProgramRunner: " + m_error + '\n'; }

    bool hasProgram() const { return !m_program.empty(); }
    const std::string& program() const { return m_program; }
    const std::vector<std::string>& arguments() const { return m_arguments; }

    // A negative limit means no time limit.
    int timeLimitMs() const { return m_timeLimitMs; }
    // 0 means no memory limit.
    unsigned memoryLimitKB() const { return m_memoryLimitKB; }

    const std::string& inputPath() const { return m_inputPath; }
    const std::string& outputPath() const { return m_outputPath; }
    const std::string& errorPath() const { return m_errorPath; }
    const std::string& statsPath() const { return m_statsPath; }

    // --cpu: the time limit applies to the CPU time of the program and
    // every process it starts; the elapsed time is only a guard.
    bool cpuTime() const { return m_cpuTime; }
    // The elapsed-time guard of --cpu: twice the limit plus one second; a
    // program that keeps computing may go on up to the cap, ten times the
    // limit plus ten seconds (a busy machine slows it, it does not sleep).
    long long wallGuardMs() const { return 2LL * m_timeLimitMs + 1000; }
    long long wallCapMs() const { return 10LL * m_timeLimitMs + 10000; }
    // --cgroup-fd: a cgroup.procs descriptor for the program, -1 for none.
    int cgroupProcsFd() const { return m_cgroupProcsFd; }
    // --ro-fd: the program's output goes to this open descriptor (a pipe,
    // say) instead of a file; -1 for none.
    int outputFd() const { return m_outputFd; }
    // --ignore-sigpipe: the program starts with SIGPIPE ignored, so a write
    // to a closed pipe fails instead of killing it (an interactor whose
    // partner has gone).
    bool ignoreBrokenPipe() const { return m_ignoreBrokenPipe; }

private:
    std::string m_executable;
    std::string m_error;
    int m_timeLimitMs = 1000;
    unsigned m_memoryLimitKB = 102400;
    std::string m_inputPath;
    std::string m_outputPath;
    std::string m_errorPath;
    std::string m_statsPath;
    bool m_cpuTime = false;
    int m_cgroupProcsFd = -1;
    int m_outputFd = -1;
    bool m_ignoreBrokenPipe = false;
    std::string m_program;
    std::vector<std::string> m_arguments;
};

#endif // PROGRUN_RUNNEROPTIONS_H
