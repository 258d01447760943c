/* Writing, after the marker:
 *   huge PATH        writes to PATH without end
 *   size PATH N      writes exactly N bytes to PATH
 *   files N BYTES [DIR]  creates N files of BYTES bytes in DIR (default: the
 *                    working directory)
 *   outside PATH...  tries to create a file in each directory (or to write
 *                    each existing file) given, prints each success
 * Exit status: 0, or for "outside" the number of successes; 1 when a write
 * of "size" fails. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char block[65536];

static long long writeBytes(int fd, long long total)
{
    long long done = 0;
    while (total < 0 || done < total) {
        long long chunk = sizeof block;
        if (total >= 0 && total - done < chunk)
            chunk = total - done;
        const ssize_t written = write(fd, block, (size_t)chunk);
        if (written <= 0)
            break;
        done += written;
    }
    return done;
}

static int outside(int count, char **paths)
{
    int made = 0;
    for (int i = 0; i < count; ++i) {
        struct stat status;
        char name[4096];
        if (stat(paths[i], &status) == 0 && S_ISDIR(status.st_mode))
            snprintf(name, sizeof name, "%s/planted-by-sandbox", paths[i]);
        else
            snprintf(name, sizeof name, "%s", paths[i]);
        const int fd = open(name, O_WRONLY | O_CREAT | O_NONBLOCK, 0644);
        if (fd >= 0 && write(fd, "x", 1) == 1) {
            printf("written: %s\n", name);
            ++made;
        }
        if (fd >= 0)
            close(fd);
    }
    return made;
}

int main(int argc, char **argv)
{
    memset(block, 'w', sizeof block);
    if (argc > 3 && strcmp(argv[2], "huge") == 0) {
        const int fd = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
        writeBytes(fd, -1);
        return 0;
    }
    if (argc > 4 && strcmp(argv[2], "size") == 0) {
        const int fd = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const long long wanted = atoll(argv[4]);
        return writeBytes(fd, wanted) == wanted ? 0 : 1;
    }
    if (argc > 4 && strcmp(argv[2], "files") == 0) {
        const int count = atoi(argv[3]);
        const char *directory = argc > 5 ? argv[5] : ".";
        int made = 0;
        for (int i = 0; i < count; ++i) {
            char name[4096];
            snprintf(name, sizeof name, "%s/file%d", directory, i);
            const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0 && writeBytes(fd, atoll(argv[4])) == atoll(argv[4]))
                ++made;
            if (fd >= 0)
                close(fd);
        }
        printf("%d\n", made);
        return 0;
    }
    if (argc > 2 && strcmp(argv[2], "outside") == 0)
        return outside(argc - 3, argv + 3);
    return 100;
}
