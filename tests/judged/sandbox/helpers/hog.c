/* Touches the given number of MiB (after the marker), holds them for the
 * given milliseconds, then ends. */
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>

int main(int argc, char **argv)
{
    const size_t bytes = (size_t)(argc > 2 ? atol(argv[2]) : 64) << 20;
    const long holdMs = argc > 3 ? atol(argv[3]) : 0;
    volatile char *block =
        mmap(NULL, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return 99;
    for (size_t i = 0; i < bytes; i += 4096)
        block[i] = (char)i;
    struct timespec left = {holdMs / 1000, (holdMs % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0) {
    }
    return 0;
}
