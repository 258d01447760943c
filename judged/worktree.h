#ifndef JUDGED_WORKTREE_H
#define JUDGED_WORKTREE_H

#include <QString>

// Removal of a judge's work directories. As root, every sandbox mounts a
// size-capped file system on its scratch directory and unmounts it when it
// closes; a judge killed mid-run leaves those mounts behind, and a plain
// recursive removal stops at them.
namespace WorkTree {

// Detaches every mount at or below the directory (deepest first), then
// removes it with everything in it. False when something stayed.
bool remove(const QString& directory);

} // namespace WorkTree

#endif // JUDGED_WORKTREE_H
