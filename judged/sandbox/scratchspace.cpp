/*
 * Keeps the scratch directory that runs see as /box and gives the judge's file operations on it.
 * prepare() must come first: as root it removes a tmpfs left by an earlier judge, checks that the
 * directory is empty, mounts a fresh tmpfs, and then opens the directory as m_fd. Every later
 * operation opens names relative to m_fd through FileTree::openBeneath instead of building host
 * paths. release(), also called by the destructor, closes m_fd and detaches the mount.
 */
#include "scratchspace.h"

#include "filetree.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

// One file per 16 KB of space, at least 1024: enough for any compiler, and
// a bound on what a program can create.
quint64 fileCountFor(quint64 bytes)
{
    // 256 MiB gives 268435456 / 16384 = 16384 files; 8 MiB gives 512, raised to 1024.
    return qMax<quint64>(1024, bytes / 16384);
}

QString systemError(const QString& what)
{
    // Reads errno now, so it must be called right after the failing call, before anything else can
    // change errno.
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
}

bool writeAll(int fd, const QByteArray& data)
{
    qint64 done = 0;
    // write() may take only part of the buffer, so the loop goes on from where it stopped; EINTR
    // retries, and a return of 0 counts as failure so the loop cannot spin forever.
    while (done < data.size()) {
        const ssize_t written = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace

// cleanPath matters for removeStaleMount: "/srv/box/" becomes "/srv/box", whose parent is "/srv";
// with the trailing slash, QFileInfo would give the directory itself as its parent.
ScratchSpace::ScratchSpace(const QString& directory, quint64 limitBytes, uid_t userId,
                           gid_t groupId)
    : m_directory(QDir::cleanPath(directory)),
      m_limitBytes(limitBytes),
      m_userId(userId),
      m_groupId(groupId)
{
}

ScratchSpace::~ScratchSpace()
{
    release();
}

bool ScratchSpace::prepare(bool mountFileSystem, QString* error)
{
    if (!QDir::isAbsolutePath(m_directory) || !QFileInfo(m_directory).isDir()) {
        *error = QStringLiteral("the scratch directory does not exist: %1").arg(m_directory);
        return false;
    }
    // The order matters: an old tmpfs is removed before the emptiness check so that the real
    // directory is the one checked, and m_fd is opened after the new mount so it refers to the
    // tmpfs root, not to the directory underneath it.
    if (mountFileSystem && !removeStaleMount(error))
        return false;
    if (!isEmpty(error))
        return false;
    if (mountFileSystem && !this->mountFileSystem(error))
        return false;
    m_fd = ::open(QFile::encodeName(m_directory).constData(),
                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_fd < 0) {
        *error = systemError(QStringLiteral("cannot open the scratch directory"));
        // Undoes the mount just made, so a failed prepare() leaves nothing mounted.
        release();
        return false;
    }
    return true;
}

bool ScratchSpace::removeStaleMount(QString* error)
{
    // A tmpfs mounted right on the directory is the scratch space of a
    // judge that died before it could unmount it.
    const QByteArray path = QFile::encodeName(m_directory);
    const QByteArray parent = QFile::encodeName(QFileInfo(m_directory).path());
    struct stat own
    {};
    struct stat above
    {};
    struct statfs fileSystem
    {};
    // When any of these fails, nothing is unmounted; isEmpty() or the mount then reports the
    // problem.
    if (::stat(path.constData(), &own) != 0 || ::stat(parent.constData(), &above) != 0
        || ::statfs(path.constData(), &fileSystem) != 0)
        return true;
    // A device number different from the parent's means something is mounted on the directory;
    // only a tmpfs is taken away, and any other mount stays and must pass isEmpty().
    if (own.st_dev == above.st_dev || fileSystem.f_type != TMPFS_MAGIC)
        return true;
    // MNT_DETACH detaches the mount even while files on it are still open.
    if (::umount2(path.constData(), MNT_DETACH) != 0) {
        *error = systemError(QStringLiteral("cannot remove an old scratch mount"));
        return false;
    }
    return true;
}

bool ScratchSpace::mountFileSystem(QString* error)
{
    // The root of the tmpfs belongs to the sandbox user, so runs can create files in /box.
    QString options = QStringLiteral("mode=0755,uid=%1,gid=%2").arg(m_userId).arg(m_groupId);
    // With a limit of 0, neither size nor nr_inodes is given, and the kernel's tmpfs defaults
    // apply.
    if (m_limitBytes > 0)
        options += QStringLiteral(",size=%1,nr_inodes=%2")
                       .arg(m_limitBytes)
                       .arg(fileCountFor(m_limitBytes));
    if (::mount("judge-scratch", QFile::encodeName(m_directory).constData(), "tmpfs",
                MS_NOSUID | MS_NODEV, options.toLatin1().constData())
        != 0) {
        *error = systemError(QStringLiteral("cannot mount the scratch space"));
        return false;
    }
    m_mounted = true;
    return true;
}

bool ScratchSpace::isEmpty(QString* error) const
{
    // Hidden and System make dot files, links, FIFOs and sockets count as contents too.
    if (!QDir(m_directory)
             .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        *error = QStringLiteral("the scratch directory is not empty: %1").arg(m_directory);
        return false;
    }
    return true;
}

void ScratchSpace::release()
{
    // Resets both fields, so a second call, such as the destructor's after a failed prepare(),
    // does nothing; a failing unmount is ignored.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (m_mounted)
        ::umount2(QFile::encodeName(m_directory).constData(), MNT_DETACH);
    m_mounted = false;
}

bool ScratchSpace::clear(QString* error)
{
    std::string reason;
    // Without an open m_fd, for example before prepare() or after it failed, the error says so
    // instead of giving FileTree's reason.
    if (m_fd >= 0 && FileTree::removeContents(m_fd, &reason))
        return true;
    *error = QStringLiteral("cannot empty the scratch directory: %1")
                 .arg(m_fd < 0 ? QStringLiteral("it is not open") : QString::fromStdString(reason));
    return false;
}

int ScratchSpace::openForReading(const QString& name) const
{
    const std::string path = QFile::encodeName(name).toStdString();
    // O_NONBLOCK keeps a FIFO in the file's place from blocking the judge.
    const int fd = FileTree::openBeneath(m_fd, path, O_RDONLY | O_NONBLOCK);
    // Only a permission error gets the second attempt; any other failure returns -1 with its
    // errno.
    if (fd >= 0 || errno != EACCES)
        return fd;
    // A program may take the permissions away from its own files. When the
    // judge is an ordinary user, they are its files too: it gives itself
    // read permission, on the file it has opened without following links.
    const int file = FileTree::openBeneath(m_fd, path, O_PATH);
    struct stat status
    {};
    int readable = -1;
    if (file >= 0 && ::fstat(file, &status) == 0 && S_ISREG(status.st_mode)
        && status.st_uid == ::geteuid()) {
        // chmod through /proc/self/fd changes the inode already opened, not whatever the name
        // points to by now; the other mode bits are kept (& 07777) and owner-read is added.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(file);
        if (::chmod(self.constData(), (status.st_mode & 07777) | S_IRUSR) == 0)
            readable = ::open(self.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    if (file >= 0)
        ::close(file);
    return readable;
}

QByteArray ScratchSpace::read(const QString& name, qint64 maxBytes, bool* ok, bool* complete) const
{
    *ok = false;
    if (complete)
        *complete = false;
    const int fd = openForReading(name);
    struct stat status
    {};
    // A directory, device or FIFO gives *ok false and an empty result.
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        return QByteArray();
    }
    QByteArray data;
    char buffer[65536];
    bool atEnd = false;
    bool failed = false;
    // Reads up to maxBytes, then one probe byte decides *complete: with maxBytes 10, a 10-byte
    // file reads 10 and the probe gets 0 (complete), while an 11-byte file's probe gets 1 (not
    // complete, the byte is dropped). With maxBytes 0 or less, only the probe runs.
    while (data.size() < maxBytes) {
        const size_t wanted = size_t(qMin<qint64>(sizeof buffer, maxBytes - data.size()));
        const ssize_t got = ::read(fd, buffer, wanted);
        if (got < 0 && errno == EINTR)
            continue;
        failed = got < 0;
        atEnd = got == 0;
        if (got <= 0)
            break;
        data.append(buffer, int(got));
    }
    if (!atEnd && !failed)
        atEnd = ::read(fd, buffer, 1) == 0;
    ::close(fd);
    if (complete)
        *complete = atEnd;
    *ok = !failed;
    return data;
}

bool ScratchSpace::write(const QString& name, const QByteArray& data, bool executable,
                         QString* error)
{
    // O_NONBLOCK: a FIFO left in the file's place fails at once instead of
    // blocking the judge.
    const int fd = FileTree::openBeneath(m_fd, QFile::encodeName(name).toStdString(),
                                         O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK, 0644);
    struct stat status
    {};
    // fstat rejects whatever opened but is no regular file; fchmod sets the mode because O_CREAT's
    // 0644 applies only to new files and is reduced by the umask.
    const bool ok = fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)
                    && ::fchmod(fd, executable ? 0755 : 0644) == 0 && writeAll(fd, data);
    if (!ok)
        *error =
            systemError(QStringLiteral("cannot write %1 into the scratch directory").arg(name));
    // A close() error is reported only when all else succeeded, so the first error's message is
    // kept.
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        *error =
            systemError(QStringLiteral("cannot write %1 into the scratch directory").arg(name));
        return false;
    }
    return ok;
}

int ScratchSpace::openParentOf(const QString& name, QByteArray* leaf) const
{
    *leaf = QFile::encodeName(QFileInfo(name).fileName());
    // "a/", "." and ".." have no usable leaf; a name such as "output" has the parent ".", which
    // becomes a duplicate of m_fd so callers always close what they get.
    if (leaf->isEmpty() || *leaf == ".." || *leaf == ".")
        return -1;
    const QString parentName = QFileInfo(name).path();
    return parentName == QLatin1String(".")
               ? ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0)
               : FileTree::openBeneath(m_fd, QFile::encodeName(parentName).toStdString(),
                                       O_RDONLY | O_DIRECTORY);
}

bool ScratchSpace::makeDirectory(const QString& name, QString* error)
{
    QByteArray leaf;
    const int parent = openParentOf(name, &leaf);
    // Owned by the sandbox user, so that a run can write into it.
    const bool ok =
        parent >= 0 && ::mkdirat(parent, leaf.constData(), 0755) == 0
        && (::geteuid() != 0
            || ::fchownat(parent, leaf.constData(), m_userId, m_groupId, AT_SYMLINK_NOFOLLOW) == 0);
    if (!ok)
        *error = systemError(QStringLiteral("cannot create %1 in the scratch directory").arg(name));
    if (parent >= 0)
        ::close(parent);
    return ok;
}

bool ScratchSpace::exportFile(const QString& name, const QString& hostPath, qint64 maxBytes,
                              QString* error) const
{
    bool ok = false;
    bool complete = false;
    // The whole file is read into memory, within maxBytes, before the host file is touched, so a
    // file that is too large creates nothing.
    const QByteArray data = read(name, maxBytes, &ok, &complete);
    if (!ok || !complete) {
        *error = ok ? QStringLiteral("%1 is larger than %2 bytes").arg(name).arg(maxBytes)
                    : QStringLiteral("%1 is no regular file in the scratch directory").arg(name);
        return false;
    }
    struct stat status
    {};
    const int source =
        FileTree::openBeneath(m_fd, QFile::encodeName(name).toStdString(), O_RDONLY | O_NONBLOCK);
    // Any execute bit on the source gives the copy 0755.
    const bool executable = source >= 0 && ::fstat(source, &status) == 0 && (status.st_mode & 0111);
    if (source >= 0)
        ::close(source);
    const int fd = ::open(QFile::encodeName(hostPath).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool written = fd >= 0 && ::fchmod(fd, executable ? 0755 : 0644) == 0 && writeAll(fd, data);
    if (fd >= 0 && ::close(fd) != 0)
        written = false;
    if (!written)
        *error = systemError(QStringLiteral("cannot write %1").arg(hostPath));
    return written;
}

bool ScratchSpace::exportTree(const QString& name, const QString& hostPath, qint64 maxBytes,
                              QString* error) const
{
    const int fd =
        FileTree::openBeneath(m_fd, QFile::encodeName(name).toStdString(), O_RDONLY | O_NONBLOCK);
    struct stat status
    {};
    const bool isDirectory = fd >= 0 && ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
    if (!isDirectory) {
        if (fd >= 0)
            ::close(fd);
        // Anything that is no directory, or fails to open, goes to exportFile(), which reports the
        // error.
        return exportFile(name, hostPath, maxBytes, error);
    }
    // One budget for the whole tree: each file's size is subtracted from it.
    qint64 budget = maxBytes;
    const bool ok = copyDirectory(fd, hostPath, 0, &budget, error);
    ::close(fd);
    return ok;
}

// Copies what a compiler left in a directory: regular files and
// directories, never a link or anything else, a bounded depth and size.
bool ScratchSpace::copyDirectory(int directoryFd, const QString& hostPath, int depth,
                                 qint64* budget, QString* error) const
{
    constexpr int maximumDepth = 32;
    if (depth > maximumDepth || !QDir().mkpath(hostPath)) {
        *error = QStringLiteral("cannot copy the program's folder to %1").arg(hostPath);
        return false;
    }
    // fdopendir takes over the descriptor and closedir() closes it, so a duplicate is listed and
    // directoryFd stays open for openat() and the caller.
    const int listFd = ::dup(directoryFd);
    DIR* listing = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!listing) {
        if (listFd >= 0)
            ::close(listFd);
        *error = systemError(QStringLiteral("cannot list the program's folder"));
        return false;
    }
    bool ok = true;
    while (dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QString target = hostPath + QLatin1Char('/') + QFile::decodeName(name);
        const int fd =
            ::openat(directoryFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat status
        {};
        // Entries that cannot be opened are skipped, not errors; with O_NOFOLLOW this includes
        // links. A FIFO or device opens but is neither directory nor file, so it is skipped as
        // well.
        if (fd < 0 || ::fstat(fd, &status) != 0) {
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            ok = copyDirectory(fd, target, depth + 1, budget, error);
        } else if (S_ISREG(status.st_mode)) {
            *budget -= status.st_size;
            QByteArray data(int(qMin<qint64>(status.st_size, *budget + 1)), Qt::Uninitialized);
            // A single read() must return the whole file; a short read fails the copy.
            ok = *budget >= 0 && ::read(fd, data.data(), size_t(data.size())) == data.size();
            // New files are made 0644 and no chmod follows, so execute bits are not copied here.
            const int out = ok ? ::open(QFile::encodeName(target).constData(),
                                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                               : -1;
            ok = out >= 0 && writeAll(out, data);
            if (out >= 0)
                ::close(out);
            if (!ok)
                *error = *budget < 0 ? QStringLiteral("the program is too large")
                                     : systemError(QStringLiteral("cannot copy %1").arg(target));
        }
        ::close(fd);
        // The first failure, also one inside a subdirectory, stops the copy with its message in
        // *error.
        if (!ok)
            break;
    }
    ::closedir(listing);
    return ok;
}

bool ScratchSpace::holds(const QString& name) const
{
    // O_PATH needs no read permission, so a file the program made unreadable still counts.
    const int fd = FileTree::openBeneath(m_fd, QFile::encodeName(name).toStdString(), O_PATH);
    struct stat status
    {};
    const bool found = fd >= 0 && ::fstat(fd, &status) == 0
                       && (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode));
    if (fd >= 0)
        ::close(fd);
    return found;
}

bool ScratchSpace::remove(const QString& name, QString* error)
{
    QByteArray leaf;
    const int parent = openParentOf(name, &leaf);
    // unlinkat with flag 0 removes a link itself, not its target, and refuses a directory; a
    // missing name counts as removed.
    const bool ok =
        parent >= 0 && (::unlinkat(parent, leaf.constData(), 0) == 0 || errno == ENOENT);
    if (!ok)
        *error =
            systemError(QStringLiteral("cannot remove %1 from the scratch directory").arg(name));
    if (parent >= 0)
        ::close(parent);
    return ok;
}
