/* Leaves a grandchild behind in a session of its own, ignoring hang-ups,
 * and ends at once; the grandchild waits for ever. The marker stays in the
 * grandchild's command line, so a test can look for it. */
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

int main(void)
{
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        signal(SIGHUP, SIG_IGN);
        if (fork() == 0) {
            for (;;)
                pause();
        }
        _exit(0);
    }
    waitpid(child, NULL, 0);
    puts("left a process behind");
    return 0;
}
