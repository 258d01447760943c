/* Writes its arguments to standard error, one per line, then copies standard
 * input to standard output until end of input. */
#include <stdio.h>

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        fprintf(stderr, "%s\n", argv[i]);

    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, stdin)) > 0)
        fwrite(buffer, 1, got, stdout);
    return 0;
}
