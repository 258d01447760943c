/* Tries to read every path given after the marker (a file's first bytes or a
 * directory's entries) and prints each one it could read. Exit status: the
 * number of paths read. */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

static int readable(const char *path)
{
    DIR *directory = opendir(path);
    if (directory) {
        const int listed = readdir(directory) != NULL;
        closedir(directory);
        return listed;
    }
    const int fd = open(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return 0;
    char buffer[64];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    close(fd);
    return got >= 0;
}

int main(int argc, char **argv)
{
    int count = 0;
    for (int i = 2; i < argc; ++i) {
        if (readable(argv[i])) {
            printf("readable: %s\n", argv[i]);
            ++count;
        }
    }
    return count;
}
