/*
 * Opens the child's standard streams as descriptors kept above 0, 1 and 2 with close-on-exec set;
 * open fills m_fds slot by slot and stops at the first failure, leaving any already opened for
 * close or the destructor to release.
 */
#include "redirections.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char nullDevice[] = "/dev/null";

} // namespace

Redirections::~Redirections()
{
    close();
}

bool Redirections::open(const RunnerOptions& options, std::string* error)
{
    const std::string& input = options.inputPath();
    struct stat inputStatus
    {};
    // A missing input file leaves slot 0 at -1, so the child reads the runner's own input; stat
    // failing for any reason counts as missing.
    if (!input.empty() && ::stat(input.c_str(), &inputStatus) == 0
        && !openStream(STDIN_FILENO, input, O_RDONLY, error))
        return false;

    const int writing = O_WRONLY | O_CREAT | O_TRUNC;
    const std::string& output = options.outputPath();
    if (options.outputFd() >= 0) {
        // The given descriptor is duplicated rather than used directly, so close never closes the
        // caller's own descriptor.
        m_fds[STDOUT_FILENO] = ::fcntl(options.outputFd(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        if (m_fds[STDOUT_FILENO] < 0) {
            *error = std::strerror(errno);
            return false;
        }
    } else if (!openStream(STDOUT_FILENO, output.empty() ? nullDevice : output, writing, error)) {
        return false;
    }
    const std::string& errors = options.errorPath();
    return openStream(STDERR_FILENO, errors.empty() ? nullDevice : errors, writing, error);
}

bool Redirections::openStream(int stream, const std::string& path, int flags, std::string* error)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    // Above the standard streams, so that placing one cannot overwrite another.
    m_fds[stream] = fd > STDERR_FILENO ? fd : ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (fd <= STDERR_FILENO)
        ::close(fd);
    return true;
}

void Redirections::close()
{
    for (int& fd : m_fds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}
