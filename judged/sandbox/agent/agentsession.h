#ifndef JUDGED_SANDBOX_AGENTSESSION_H
#define JUDGED_SANDBOX_AGENTSESSION_H

#include "runlauncher.h"
#include "wiremessage.h"

// The agent's side of its conversation with the judge: it announces itself
// ("ready"), then answers one request at a time until the judge closes the
// socket:
//   run    -> done (progrun's exit status, statistics, messages, whether
//             the output cap was reached) or failed (error)
//   probe  -> probed or failed: checks that a run can be isolated
class AgentSession
{
public:
    AgentSession(int channel, const RunLauncher& launcher);

    bool announce(const std::string& setupError) const;
    // Serves until the judge goes away.
    void serve() const;

private:
    WireMessage run(const WireMessage& request, std::vector<int>* descriptors,
                    bool* judgeGone) const;
    WireMessage probe() const;

    int m_channel;
    const RunLauncher& m_launcher;
};

#endif // JUDGED_SANDBOX_AGENTSESSION_H
