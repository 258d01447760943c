/*
 * Empties a directory tree without recursion. It keeps a stack of Level records and holds an open
 * descriptor only for the deepest one. clearFiles unlinks what is not a directory and names one
 * subdirectory; descend moves into it. When a level has no subdirectory left, ascend reopens the
 * parent through ".", checks its device and inode, and removes the emptied child. openBeneath
 * walks a relative name one component at a time, opening each relative to the last with
 * O_NOFOLLOW.
 */
#include "filetree.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// fd is -1 for every level except the deepest; device and inode are those recorded on the way
// down.
struct Level
{
    int fd;
    dev_t device;
    ino_t inode;
    std::string name; // in the level above
};

bool fail(std::string* error, const std::string& what)
{
    *error = what + ": " + std::strerror(errno);
    return false;
}

// Opens a subdirectory without following a link; one that denies its owner
// access is opened up first (a program may leave a directory of mode 000).
int openSubdirectory(int parentFd, const char* name)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(parentFd, name, flags);
    // On EACCES the mode is set to 0700 and the open is tried once more.
    if (fd < 0 && errno == EACCES && ::fchmodat(parentFd, name, 0700, 0) == 0)
        fd = ::openat(parentFd, name, flags);
    return fd;
}

// Removes the entries of one directory that are not directories and names
// the first subdirectory in *subdirectory (empty when there is none).
bool clearFiles(const Level& level, std::string* subdirectory, std::string* error)
{
    // fdopendir takes over the descriptor and closedir closes it, while level.fd must stay open.
    const int listFd = ::dup(level.fd);
    DIR* listing = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!listing) {
        if (listFd >= 0)
            ::close(listFd);
        return fail(error, "cannot list a directory");
    }
    ::rewinddir(listing);
    subdirectory->clear();
    bool ok = true;
    while (dirent* entry = ::readdir(listing)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat status
        {};
        // An entry that vanished since the listing is skipped.
        if (::fstatat(level.fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(status.st_mode)) {
            // A directory on another device is a mount point. It is reported but never entered,
            // and the listing goes on.
            if (status.st_dev != level.device) {
                errno = EXDEV;
                ok = fail(error, std::string("a mount point inside: ") + name);
            } else if (subdirectory->empty()) {
                *subdirectory = name;
            }
        } else if (::unlinkat(level.fd, name, 0) != 0 && errno != ENOENT) {
            ok = fail(error, std::string("cannot remove ") + name);
        }
    }
    ::closedir(listing);
    return ok;
}

bool descend(std::vector<Level>* levels, const std::string& name, std::string* error)
{
    const int fd = openSubdirectory(levels->back().fd, name.c_str());
    struct stat status
    {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        if (fd >= 0)
            ::close(fd);
        return fail(error, "cannot open the directory " + name);
    }
    // One descriptor is kept for the current level only; the level above is
    // found again through "..", checked against its device and inode.
    ::close(levels->back().fd);
    levels->back().fd = -1;
    levels->push_back({fd, status.st_dev, status.st_ino, name});
    return true;
}

bool ascend(std::vector<Level>* levels, std::string* error)
{
    const Level done = levels->back();
    levels->pop_back();
    Level& parent = levels->back();
    parent.fd = ::openat(done.fd, "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(done.fd);
    struct stat status
    {};
    // If the directory was moved during the walk, ".." is some other directory; the check stops
    // before anything there is removed.
    if (parent.fd < 0 || ::fstat(parent.fd, &status) != 0 || status.st_dev != parent.device
        || status.st_ino != parent.inode) {
        errno = ESTALE;
        return fail(error, "the directory tree changed while it was removed");
    }
    if (::unlinkat(parent.fd, done.name.c_str(), AT_REMOVEDIR) != 0)
        return fail(error, "cannot remove the directory " + done.name);
    return true;
}

} // namespace

namespace FileTree {

bool removeContents(int directoryFd, std::string* error)
{
    struct stat status
    {};
    // Works on a copy, so closing the levels never closes the caller's descriptor.
    const int top = ::fcntl(directoryFd, F_DUPFD_CLOEXEC, 0);
    if (top < 0 || ::fstat(top, &status) != 0) {
        if (top >= 0)
            ::close(top);
        return fail(error, "cannot open the directory");
    }
    std::vector<Level> levels{{top, status.st_dev, status.st_ino, std::string()}};
    bool ok = true;
    for (;;) {
        std::string subdirectory;
        // clearFiles is evaluated first, so an earlier failure does not skip the cleaning of later
        // levels.
        ok = clearFiles(levels.back(), &subdirectory, error) && ok;
        if (!subdirectory.empty()) {
            if (descend(&levels, subdirectory, error))
                continue;
            ok = false;
            break;
        }
        // The top directory itself is kept.
        if (levels.size() == 1)
            break;
        if (!ascend(&levels, error)) {
            ok = false;
            break;
        }
    }
    // After a break, the deepest level still holds its descriptor.
    for (const Level& level : levels) {
        if (level.fd >= 0)
            ::close(level.fd);
    }
    return ok;
}

// An empty or absolute name is refused with EINVAL.
int openBeneath(int directoryFd, const std::string& name, int flags, int mode)
{
    if (name.empty() || name[0] == '/') {
        errno = EINVAL;
        return -1;
    }
    int current = ::fcntl(directoryFd, F_DUPFD_CLOEXEC, 0);
    size_t at = 0;
    while (current >= 0) {
        const size_t slash = name.find('/', at);
        // For "feedback/judgemessage.txt", "feedback" is opened as a directory and then
        // "judgemessage.txt" with the caller's flags.
        const std::string part = name.substr(at, slash == std::string::npos ? slash : slash - at);
        // Empty parts (from "a//b" or a trailing slash), "." and ".." are all refused.
        if (part.empty() || part == "." || part == "..") {
            ::close(current);
            errno = EINVAL;
            return -1;
        }
        const int next =
            slash == std::string::npos
                ? ::openat(current, part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode)
                : ::openat(current, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // close could overwrite errno, which the caller needs from openat.
        const int saved = errno;
        ::close(current);
        errno = saved;
        if (slash == std::string::npos || next < 0)
            return next;
        current = next;
        at = slash + 1;
    }
    // Reached only when the first copy fails, with errno from fcntl.
    return -1;
}

} // namespace FileTree
