// sandboxagent: the judge's agent inside a sandbox.
//
// The judge starts it once per sandbox, inside bubblewrap (or, in the
// development mode without isolation, directly), with one end of a
// SOCK_SEQPACKET socket. It then starts progrun for every run the judge
// asks for, each in namespaces of its own (see RunLauncher), and answers
// with what progrun reported (see AgentSession). It ends when the judge
// closes the socket, which the judge's death does as well.
//
// Usage: sandboxagent <socket-descriptor> <progrun> isolated|plain

#include "agentsession.h"
#include "runlauncher.h"
#include "seccompfilter.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Keeps the standard streams and the socket, closes everything else the
// agent may have inherited.
void closeOtherDescriptors(int channel)
{
    syscall(SYS_close_range, 3u, unsigned(channel) - 1, 0u);
    syscall(SYS_close_range, unsigned(channel) + 1, ~0u, 0u);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 4)
        return 2;
    const int channel = std::atoi(argv[1]);
    const std::string mode = argv[3];
    if (channel < 3 || (mode != "isolated" && mode != "plain"))
        return 2;
    closeOtherDescriptors(channel);
    // Runs are the same user as the agent; they must not trace it.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    signal(SIGPIPE, SIG_IGN);

    const bool isolated = mode == "isolated";
    SeccompFilter filter;
    std::string setupError;
    if (isolated)
        filter.build(&setupError);
    const RunLauncher launcher(argv[2], isolated, &filter);
    const AgentSession session(channel, launcher);
    if (!session.announce(setupError) || !setupError.empty())
        return 1;
    session.serve();
    return 0;
}
