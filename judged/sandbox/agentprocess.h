#ifndef JUDGED_SANDBOX_AGENTPROCESS_H
#define JUDGED_SANDBOX_AGENTPROCESS_H

#include "wiremessage.h"

#include <QString>

#include <string>
#include <sys/types.h>
#include <vector>

// How to start the agent: directly, or bwrap with the agent inside.
struct AgentLaunch
{
    // argv[0] is the program started.
    std::vector<std::string> argv;
    std::string workingDirectory = "/";
    // Texts handed over as descriptors 4, 5, ... (bwrap's --ro-bind-data).
    std::vector<std::string> dataFiles;
    // When set, the child drops to these ids before the exec (judged runs as
    // root, the sandbox must not).
    bool dropPrivileges = false;
    uid_t userId = 0;
    gid_t groupId = 0;
};

// The agent's process and the socket to it.
//
// The child gets the socket as descriptor 3, the data files from 4 on,
// /dev/null as its standard input and output and a pipe as its standard
// error, which holds bubblewrap's complaint when the sandbox cannot be set
// up. It is forked by one long-lived thread of the process (see
// ProcessSpawner in the .cpp): a parent-death signal follows the thread that
// forked, and that thread outlives every worker.
class AgentProcess
{
public:
    AgentProcess() = default;
    ~AgentProcess();
    AgentProcess(const AgentProcess&) = delete;
    AgentProcess& operator=(const AgentProcess&) = delete;

    // Starts the child and waits for the agent's "ready".
    bool start(const AgentLaunch& launch, int readyTimeoutMs, QString* error);
    // Sends a request (with copies of the descriptors) and waits for the
    // answer; a negative timeout waits without end. A request that cannot be
    // encoded is refused; any other failure breaks the connection for good.
    bool request(const WireMessage& request, const std::vector<int>& descriptors, int timeoutMs,
                 WireMessage* reply, QString* error);
    // The two halves of request(), for a caller that lets go of what it
    // sent before the answer comes.
    bool send(const WireMessage& request, const std::vector<int>& descriptors, QString* error);
    bool awaitReply(int timeoutMs, WireMessage* reply, QString* error);
    bool isRunning() const { return m_channel >= 0; }
    // Closes the socket, which ends the agent and the sandbox, and reaps it.
    void stop();

private:
    bool awaitReady(int timeoutMs, QString* error);
    bool awaitMessage(int timeoutMs, WireMessage* message, QString* error);
    QString childErrors() const;
    void breakConnection();

    pid_t m_pid = -1;
    int m_pidfd = -1;
    int m_channel = -1;
    int m_errors = -1;
};

#endif // JUDGED_SANDBOX_AGENTPROCESS_H
