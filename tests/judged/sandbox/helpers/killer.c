/* Sends SIGKILL to every process it may signal, to process 1 and to its
 * parent, then reports that it is still alive. */
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

int main(void)
{
    kill(-1, SIGKILL);
    kill(1, SIGKILL);
    kill(getppid(), SIGKILL);
    for (pid_t pid = 2; pid < 4096; ++pid) {
        if (pid != getpid())
            kill(pid, SIGKILL);
    }
    puts("still here");
    return 0;
}
