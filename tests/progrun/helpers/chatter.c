/* Prints to standard output without end. */
#include <string.h>
#include <unistd.h>

int main(void)
{
    char line[65536];
    memset(line, 'x', sizeof line);
    for (;;) {
        if (write(1, line, sizeof line) < 0)
            return 1;
    }
}
