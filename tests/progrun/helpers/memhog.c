/* Touches the given number of MiB, then holds it for the given number of
 * milliseconds (0: ends at once). With "on-term" as the third argument it
 * instead sleeps first and touches the memory only when asked to terminate,
 * then ends normally. */
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static size_t bytes;

static void touch(void)
{
    /* mmap rather than malloc: this also runs inside a signal handler. */
    volatile char *block = mmap(NULL, bytes, PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        _exit(99);
    /* One write per page is enough to make every page resident. */
    for (size_t i = 0; i < bytes; i += 4096)
        block[i] = (char)i;
}

static void touchAndEnd(int signo)
{
    (void)signo;
    touch();
    _exit(0);
}

static void sleepMs(long ms)
{
    struct timespec left = { ms / 1000, (ms % 1000) * 1000000L };
    while (nanosleep(&left, &left) != 0) {
    }
}

int main(int argc, char **argv)
{
    bytes = (size_t)(argc > 1 ? atol(argv[1]) : 64) << 20;
    const long holdMs = argc > 2 ? atol(argv[2]) : 10000;

    if (argc > 3 && strcmp(argv[3], "on-term") == 0) {
        signal(SIGTERM, touchAndEnd);
        sleepMs(holdMs);
        return 0;
    }

    touch();
    if (holdMs > 0)
        sleepMs(holdMs);
    return 0;
}
