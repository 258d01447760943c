/*
 * Reads and writes the judge's host files through raw POSIX descriptors, so links, pipes and
 * devices are refused and a file's size is known before it is read. readRegular opens through
 * openRegular, checks the fstat size against the cap, then reads at most that size with readUpTo.
 * write unlinks the path, creates the file exclusively, forces the mode and then writes every
 * byte. The Descriptor guard closes the descriptor on every early return.
 */
#include "safefile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {

namespace {

// Lets callers write return fail(...); with a null error pointer the message is dropped and only
// false comes back.
bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

QString systemError()
{
    // Reads errno, so it has to be called before any other call that may change it.
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Closes a descriptor when it goes out of scope.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // Closes at once and returns close's own result, so an error reported on close counts as a
    // failed write; after this the destructor does nothing.
    bool release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Opens a regular file for reading without following a link or blocking on
// a pipe; the file's status comes back in *info.
int openRegular(const QString& path, struct stat* info, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the S_ISREG check below then
    // rejects it.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        fail(error, QStringLiteral("cannot open %1: %2").arg(path, systemError()));
        return -1;
    }
    if (::fstat(fd, info) != 0 || !S_ISREG(info->st_mode)) {
        ::close(fd);
        fail(error, QStringLiteral("%1 is not a regular file").arg(path));
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const char* data, qint64 size)
{
    // Short writes move the buffer forward and loop again; a size of zero returns true at once.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Reads up to `size` bytes from the descriptor.
bool readUpTo(int fd, qint64 size, const QString& path, QByteArray* bytes, QString* error)
{
    QByteArray result(int(size), Qt::Uninitialized);
    qint64 done = 0;
    while (done < result.size()) {
        const ssize_t n = ::read(fd, result.data() + done, size_t(result.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(error, QStringLiteral("cannot read %1: %2").arg(path, systemError()));
        // End of file before size bytes, as when the file shrank after fstat, keeps just what was
        // read.
        if (n == 0)
            break;
        done += n;
    }
    result.truncate(int(done));
    *bytes = result;
    return true;
}

} // namespace

bool readRegular(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* error)
{
    struct stat info;
    Descriptor fd(openRegular(path, &info, error));
    if (fd.get() < 0)
        return false;
    if (info.st_size > maxBytes)
        return fail(error, QStringLiteral("%1 holds more than %2 bytes").arg(path).arg(maxBytes));
    // Reading no more than st_size bytes keeps within the cap even if the file grows after fstat.
    return readUpTo(fd.get(), info.st_size, path, bytes, error);
}

bool write(const QString& path, const QByteArray& bytes, int mode, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    ::unlink(name.constData());
    Descriptor fd(
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (fd.get() < 0)
        return fail(error, QStringLiteral("cannot create %1: %2").arg(path, systemError()));
    // The mode is meant as given, whatever the process's umask.
    if (::fchmod(fd.get(), mode_t(mode)) != 0
        || !writeAll(fd.get(), bytes.constData(), bytes.size()) || !fd.release())
        return fail(error, QStringLiteral("cannot write %1: %2").arg(path, systemError()));
    return true;
}

} // namespace SafeFile
