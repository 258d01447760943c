/* Sleeps for the given number of milliseconds (default 10000). With
 * "ignore-term" as the second argument it ignores termination requests, so
 * only a kill ends it early. */
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

int main(int argc, char **argv)
{
    const long ms = argc > 1 ? atol(argv[1]) : 10000;
    if (argc > 2 && strcmp(argv[2], "ignore-term") == 0)
        signal(SIGTERM, SIG_IGN);

    struct timespec left = { ms / 1000, (ms % 1000) * 1000000L };
    while (nanosleep(&left, &left) != 0) {
    }
    return 0;
}
