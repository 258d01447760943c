#include "bwrapcommand.h"

#include <QDir>
#include <QFileInfo>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BwrapCommand {

const char runnerInside[] = "/judge/progrun";
const char scratchTmp[] = ".tmp";
const char agentInside[] = "/judge/sandboxagent";

namespace {

// The sandbox user's ids inside, whatever they are on the host.
const char insideId[] = "65534";

// The top-level system directories; on a merged-/usr system they are links
// into /usr and are recreated as links.
const char* const systemEntries[] = {"bin", "sbin", "lib", "lib32", "lib64", "libx32"};

// What compilers and interpreters read from /etc: the alternatives links
// (cc, c++, java), the dynamic linker's cache and configuration, the time
// zone, and the configuration of Python, Java and Free Pascal.
const char* const etcEntries[] = {"alternatives", "ld.so.cache", "ld.so.conf",
                                  "ld.so.conf.d", "localtime",   "timezone"};
const char* const etcPrefixes[] = {"python3", "java", "fpc"};

// Paths a bind may not cover: the sandbox's own places and the system tree.
const char* const reservedPaths[] = {"/box", "/tmp",  "/proc", "/dev",   "/judge", "/usr",
                                     "/bin", "/sbin", "/lib",  "/lib32", "/lib64", "/libx32"};

void add(std::vector<std::string>* arguments, std::initializer_list<std::string> items)
{
    arguments->insert(arguments->end(), items);
}

void addSystemEntries(std::vector<std::string>* arguments)
{
    add(arguments, {"--ro-bind", "/usr", "/usr"});
    for (const char* name : systemEntries) {
        const std::string path = std::string("/") + name;
        struct stat status
        {};
        if (lstat(path.c_str(), &status) != 0)
            continue;
        if (S_ISLNK(status.st_mode)) {
            char target[4096];
            const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
            if (length > 0)
                add(arguments, {"--symlink", std::string(target, size_t(length)), path});
        } else if (S_ISDIR(status.st_mode)) {
            add(arguments, {"--ro-bind", path, path});
        }
    }
}

void addEtcEntries(std::vector<std::string>* arguments)
{
    std::vector<std::string> names(std::begin(etcEntries), std::end(etcEntries));
    if (DIR* etc = opendir("/etc")) {
        while (dirent* entry = readdir(etc)) {
            const std::string name = entry->d_name;
            for (const char* prefix : etcPrefixes) {
                if (name.compare(0, std::char_traits<char>::length(prefix), prefix) == 0)
                    names.push_back(name);
            }
        }
        closedir(etc);
    }
    for (const std::string& name : names)
        add(arguments, {"--ro-bind-try", "/etc/" + name, "/etc/" + name});
    add(arguments, {"--ro-bind-data", "4", "/etc/passwd", "--ro-bind-data", "5", "/etc/group"});
}

} // namespace

std::vector<std::string> arguments(const std::string& bwrap, const SandboxConfig& config,
                                   const std::string& runner, const std::string& agent)
{
    std::vector<std::string> arguments{
        bwrap,   "--unshare-all", "--die-with-parent", "--new-session", "--uid", insideId,
        "--gid", insideId,        "--hostname",        "judge"};
    addSystemEntries(&arguments);
    addEtcEntries(&arguments);
    add(&arguments, {"--proc", "/proc", "--dev", "/dev"});
    add(&arguments, {"--bind", QDir::cleanPath(config.scratchDir).toStdString(), "/box"});
    // /tmp lives in the scratch space, inside its cap and emptied with it.
    add(&arguments, {"--symlink", std::string("/box/") + scratchTmp, "/tmp"});
    add(&arguments, {"--ro-bind", runner, runnerInside, "--ro-bind", agent, agentInside});
    for (const SandboxBind& bind : config.binds) {
        add(&arguments, {bind.writable ? "--bind" : "--ro-bind", bind.hostPath.toStdString(),
                         QDir::cleanPath(bind.sandboxPath).toStdString()});
    }
    // Last, when everything has been placed: the root and /dev are tmpfs
    // mounts the sandbox user owns and could otherwise fill without limit.
    add(&arguments, {"--remount-ro", "/", "--remount-ro", "/dev", "--chdir", "/box", "--clearenv"});
    add(&arguments, {"--", agentInside, "3", runnerInside, "isolated"});
    return arguments;
}

std::vector<std::string> dataFiles()
{
    return {
        std::string("root:x:0:0:root:/root:/usr/sbin/nologin\n") + "nobody:x:" + insideId + ':'
            + insideId + ":nobody:/box:/usr/sbin/nologin\n",
        std::string("root:x:0:\n") + "nogroup:x:" + insideId + ":\n",
    };
}

QString bindProblem(const SandboxBind& bind)
{
    const QString path = bind.sandboxPath;
    if (!path.startsWith(QLatin1Char('/')) || QDir::cleanPath(path) != path || path == "/")
        return QStringLiteral("a bind's place inside must be a clean absolute path: %1").arg(path);
    for (const char* reserved : reservedPaths) {
        const QString taken = QLatin1String(reserved);
        if (path == taken || path.startsWith(taken + QLatin1Char('/')))
            return QStringLiteral("a bind cannot cover %1: %2").arg(taken, path);
    }
    if (!QDir::isAbsolutePath(bind.hostPath))
        return QStringLiteral("a bind's host path must be absolute: %1").arg(bind.hostPath);
    if (!QFileInfo::exists(bind.hostPath))
        return QStringLiteral("a bind's host path does not exist: %1").arg(bind.hostPath);
    return QString();
}

} // namespace BwrapCommand
