#ifndef PROGRUN_REDIRECTIONS_H
#define PROGRUN_REDIRECTIONS_H

#include "runneroptions.h"

#include <string>

// The program's standard streams as the options ask: input from the input
// file when it exists (else the runner's own input), output and errors to
// their files, truncated, or to /dev/null, so that nothing piles up in a
// pipe; output to a given open descriptor (--ro-fd) instead, when asked. The runner opens the files itself: one that cannot be opened stops
// the start with the system's reason.
class Redirections
{
public:
    Redirections() = default;
    ~Redirections();
    Redirections(const Redirections&) = delete;
    Redirections& operator=(const Redirections&) = delete;

    bool open(const RunnerOptions& options, std::string* error);
    // The descriptors for the child's 0, 1 and 2; -1 keeps the runner's own.
    const int* streams() const { return m_fds; }
    void close();

private:
    bool openStream(int stream, const std::string& path, int flags, std::string* error);

    int m_fds[3] = {-1, -1, -1};
};

#endif // PROGRUN_REDIRECTIONS_H
