/* A program with processes and threads of its own, for the runner's account
 * of the whole run:
 *   family child MIB        a child touches MIB MiB and ends; the parent waits
 *   family orphan           a child in a session of its own spins for ever;
 *                           the parent ends at once
 *   family stop             stops its own process group, then prints
 *                           "continued" and ends normally
 *   family killgroup        kills its own process group
 *   family threads N MS     N threads each spin for MS ms of their own CPU time
 *   family spin             spins for ever */
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long spinMs;

static double threadSeconds(void)
{
    struct timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

static void *spinner(void *unused)
{
    (void)unused;
    const double start = threadSeconds();
    while (threadSeconds() - start < spinMs / 1000.0) {
    }
    return NULL;
}

static void touch(size_t bytes)
{
    volatile char *block =
        mmap(NULL, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        _exit(99);
    for (size_t i = 0; i < bytes; i += 4096)
        block[i] = 1;
}

int main(int argc, char **argv)
{
    const char *mode = argc > 1 ? argv[1] : "";
    if (strcmp(mode, "child") == 0) {
        const pid_t child = fork();
        if (child == 0) {
            touch((size_t)atol(argv[2]) << 20);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return 0;
    }
    if (strcmp(mode, "orphan") == 0) {
        if (fork() == 0) {
            setsid();
            for (;;) {
            }
        }
        return 0;
    }
    if (strcmp(mode, "stop") == 0) {
        kill(0, SIGSTOP);
        puts("continued");
        return 0;
    }
    if (strcmp(mode, "killgroup") == 0) {
        kill(0, SIGKILL);
        return 0;
    }
    if (strcmp(mode, "threads") == 0) {
        const int count = atoi(argv[2]);
        spinMs = atol(argv[3]);
        pthread_t threads[64];
        for (int i = 0; i < count && i < 64; ++i)
            pthread_create(&threads[i], NULL, spinner, NULL);
        for (int i = 0; i < count && i < 64; ++i)
            pthread_join(threads[i], NULL);
        return 0;
    }
    if (strcmp(mode, "spin") == 0) {
        for (;;) {
        }
    }
    return 2;
}
