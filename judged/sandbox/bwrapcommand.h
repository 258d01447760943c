#ifndef JUDGED_SANDBOX_BWRAPCOMMAND_H
#define JUDGED_SANDBOX_BWRAPCOMMAND_H

#include "sandbox.h"

#include <string>
#include <vector>

// The bubblewrap command line of an isolated sandbox: which namespaces, and
// which parts of the host appear inside and how. The agent is its command,
// with its socket as descriptor 3; /etc/passwd and /etc/group come from the
// data descriptors 4 and 5 (dataFiles()), naming the sandbox user "nobody".
namespace BwrapCommand {

// Where the programs appear inside.
extern const char runnerInside[];
extern const char agentInside[];
// The directory of the scratch space that /tmp leads to.
extern const char scratchTmp[];

std::vector<std::string> arguments(const std::string& bwrap, const SandboxConfig& config,
                                   const std::string& runner, const std::string& agent);
std::vector<std::string> dataFiles();

// Why a bind's sandboxPath cannot be used, or an empty text.
QString bindProblem(const SandboxBind& bind);

} // namespace BwrapCommand

#endif // JUDGED_SANDBOX_BWRAPCOMMAND_H
