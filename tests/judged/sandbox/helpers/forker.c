/* Process creation, after the marker:
 *   bomb             forks without end, and so do the children
 *   count N          forks up to N children that wait, prints how many it got
 *   threads N        the same with threads
 * With "hold" after N it then waits until the file "release" appears in the
 * working directory, so that a test can look while the processes exist. */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static void *idle(void *unused)
{
    (void)unused;
    for (;;)
        pause();
    return NULL;
}

static void waitForRelease(void)
{
    const struct timespec tick = {0, 10000000};
    while (access("release", F_OK) != 0)
        nanosleep(&tick, NULL);
}

int main(int argc, char **argv)
{
    if (argc > 2 && strcmp(argv[2], "bomb") == 0) {
        for (;;)
            fork();
    }
    if (argc < 4)
        return 100;
    const int wanted = atoi(argv[3]);
    const int threads = strcmp(argv[2], "threads") == 0;
    int made = 0;
    for (int i = 0; i < wanted; ++i) {
        if (threads) {
            pthread_t thread;
            if (pthread_create(&thread, NULL, idle, NULL) == 0)
                ++made;
            continue;
        }
        const pid_t pid = fork();
        if (pid == 0)
            idle(NULL);
        if (pid > 0)
            ++made;
    }
    printf("%d\n", made);
    fflush(stdout);
    if (argc > 4 && strcmp(argv[4], "hold") == 0)
        waitForRelease();
    return 0;
}
