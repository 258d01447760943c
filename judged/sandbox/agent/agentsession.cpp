/*
 * Runs the agent's side of the judge's socket. announce sends one greeting with the agent's uid
 * and gid. serve then receives messages, hands run and probe to the RunLauncher, and sends one
 * reply per request. The descriptors that arrive with a message are closed after it is handled.
 */
#include "agentsession.h"

#include "outputcheck.h"
#include "runrequest.h"

#include <unistd.h>

namespace {

WireMessage failed(const std::string& error)
{
    WireMessage reply("failed");
    reply.add("error", error);
    return reply;
}

} // namespace

AgentSession::AgentSession(int channel, const RunLauncher& launcher)
    : m_channel(channel),
      m_launcher(launcher)
{
}

bool AgentSession::announce(const std::string& setupError) const
{
    // A setup error still sends the ids, but in a failed message instead of ready.
    WireMessage ready = setupError.empty() ? WireMessage("ready") : failed(setupError);
    ready.add("uid", std::to_string(getuid()));
    ready.add("gid", std::to_string(getgid()));
    return ready.send(m_channel);
}

void AgentSession::serve() const
{
    WireMessage request;
    std::vector<int> descriptors;
    while (WireMessage::receive(m_channel, &request, &descriptors)) {
        bool judgeGone = false;
        WireMessage reply;
        if (request.kind() == "run")
            reply = run(request, &descriptors, &judgeGone);
        else if (request.kind() == "probe")
            reply = probe();
        else
            reply = failed("unknown request " + request.kind());
        // The run's descriptors are its alone: a pipe end left open here
        // would keep the other side from ever seeing its end.
        for (const int fd : descriptors)
            close(fd);
        // If the judge went away during a run, no reply is tried; a failed send also ends the
        // loop.
        if (judgeGone || !reply.send(m_channel))
            return;
    }
}

WireMessage AgentSession::run(const WireMessage& request, std::vector<int>* descriptors,
                              bool* judgeGone) const
{
    RunRequest run;
    std::string error;
    if (!RunRequest::fromMessage(request, *descriptors, &run, &error))
        return failed(error);
    const RunLauncher::Outcome outcome = m_launcher.run(run, descriptors, m_channel, judgeGone);
    // Once progrun has started, the reply is done even when outcome.error is set, as on a timeout,
    // with runner then -1.
    if (!outcome.started)
        return failed(outcome.error);
    WireMessage reply("done");
    reply.add("runner", std::to_string(outcome.runnerStatus));
    reply.add("stats", outcome.stats);
    reply.add("messages", outcome.messages);
    reply.add("error", outcome.error);
    // Checked after the run has ended, on the files it left behind.
    reply.add("outputLimit", outputLimitReached(run) ? "1" : "0");
    return reply;
}

WireMessage AgentSession::probe() const
{
    std::string error;
    return m_launcher.probe(&error) ? WireMessage("probed") : failed(error);
}
