/* A+B: reads two integers and prints their sum. After the marker, "exit N"
 * ends with N instead, "crash" dies of a segmentation fault and "spin"
 * computes for ever. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>

int main(int argc, char **argv)
{
    if (argc > 3 && strcmp(argv[2], "exit") == 0)
        return atoi(argv[3]);
    if (argc > 2 && strcmp(argv[2], "spin") == 0) {
        for (volatile unsigned long n = 0;; ++n) {
        }
    }
    if (argc > 2 && strcmp(argv[2], "crash") == 0) {
        volatile int *nowhere = 0;
        *nowhere = 1;
    }
    long long a = 0, b = 0;
    if (scanf("%lld %lld", &a, &b) != 2)
        return 1;
    printf("%lld\n", a + b);
    return 0;
}
