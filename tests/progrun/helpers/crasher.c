/* Dies of a segmentation fault, without leaving a core file behind. */
#include <sys/resource.h>

int main(void)
{
    const struct rlimit noCore = { 0, 0 };
    setrlimit(RLIMIT_CORE, &noCore);
    volatile int *nowhere = 0;
    *nowhere = 1;
    return 0;
}
