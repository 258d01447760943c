#ifndef JUDGED_SANDBOX_FILETREE_H
#define JUDGED_SANDBOX_FILETREE_H

#include <string>

// File operations on directories that a sandboxed program has written to,
// and that may therefore hold anything: symbolic links to files elsewhere,
// FIFOs, directories without permissions, nesting thousands of levels deep.
// Nothing here follows a symbolic link or leaves the directory's file
// system, so nothing outside the directory can be read, written or removed
// through what the program left behind.
namespace FileTree {

// Removes everything inside the directory (not the directory itself).
// Works without recursion, so the depth of the tree does not matter.
bool removeContents(int directoryFd, std::string* error);

// Opens a file below the directory, never through a symbolic link or "..".
// The name is relative ("output", "feedback/judgemessage.txt"). flags are
// open(2) flags for the last component; O_NOFOLLOW and O_CLOEXEC are added.
// Returns -1 with errno set on failure.
int openBeneath(int directoryFd, const std::string& name, int flags, int mode = 0);

} // namespace FileTree

#endif // JUDGED_SANDBOX_FILETREE_H
