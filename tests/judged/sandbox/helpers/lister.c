/* Looks for a text in the command line of every process it can see and
 * prints each match. The text is given in two halves after the marker, so
 * that the command lines of the lister and of its runner do not hold it.
 * Exit status: the number found. */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static int holds(const char *path, const char *needle)
{
    char text[8192];
    const int fd = open(path, O_RDONLY);
    if (fd < 0)
        return 0;
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0)
        return 0;
    for (ssize_t i = 0; i < got; ++i) {
        if (text[i] == '\0')
            text[i] = ' ';
    }
    text[got] = '\0';
    return strstr(text, needle) != NULL;
}

int main(int argc, char **argv)
{
    if (argc < 4)
        return 100;
    char needle[1024];
    snprintf(needle, sizeof needle, "%s%s", argv[2], argv[3]);
    int found = 0;
    DIR *proc = opendir("/proc");
    struct dirent *entry;
    while (proc && (entry = readdir(proc))) {
        char path[300];
        snprintf(path, sizeof path, "/proc/%s/cmdline", entry->d_name);
        if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9' && holds(path, needle)) {
            printf("found: %s\n", entry->d_name);
            ++found;
        }
    }
    return found;
}
