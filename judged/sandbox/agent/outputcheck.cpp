/*
 * Decides after a run whether its output was cut off, from file sizes against outputLimitBytes and
 * the free space of each scratch file system.
 */
#include "outputcheck.h"

#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

bool atCap(int directoryFd, const char* name, long long cap)
{
    struct stat status
    {};
    // Links are not followed and only regular files count. A size equal to the cap counts, so with
    // a cap of 1000 a 1000-byte file is at it.
    return fstatat(directoryFd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)
           && status.st_size >= cap;
}

bool anyFileAtCap(const std::string& directory, long long cap)
{
    DIR* listing = opendir(directory.c_str());
    if (!listing)
        return false;
    bool found = false;
    while (dirent* entry = readdir(listing)) {
        if (atCap(dirfd(listing), entry->d_name, cap)) {
            found = true;
            break;
        }
    }
    closedir(listing);
    return found;
}

bool isFull(const std::string& directory)
{
    struct statvfs space
    {};
    // A failed statvfs counts as not full; f_blocks > 0 leaves out file systems that report no
    // blocks.
    return statvfs(directory.c_str(), &space) == 0 && (space.f_bavail == 0 || space.f_favail == 0)
           && space.f_blocks > 0;
}

} // namespace

bool outputLimitReached(const RunRequest& request)
{
    const long long cap = request.outputLimitBytes;
    const int workingFd =
        open(request.workingDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool reached = false;
    // A cap of 0 or less skips every size check, but the full-disk test below still runs.
    if (cap > 0 && workingFd >= 0) {
        for (const std::string* path : {&request.stdoutPath, &request.stderrPath})
            reached = reached || (!path->empty() && atCap(workingFd, path->c_str(), cap));
    }
    if (workingFd >= 0)
        close(workingFd);
    for (const std::string& directory : request.scratchDirectories)
        reached = reached || (cap > 0 && anyFileAtCap(directory, cap)) || isFull(directory);
    return reached;
}
