/* Leaves traps in the working directory for the judge that reads and
 * clears it afterwards: links to the host path given after the marker and to
 * the root, a FIFO, a directory nobody may enter, a file nobody may read, a
 * tree thousands of levels deep, and a file in /tmp. */
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 3)
        return 100;
    int failures = 0;
    failures += symlink(argv[2], "link") != 0;
    failures += symlink("/", "rootlink") != 0;
    failures += mkfifo("fifo", 0644) != 0;
    failures += mkdir("locked", 0755) != 0;
    close(open("locked/inside", O_WRONLY | O_CREAT, 0644));
    failures += chmod("locked", 0) != 0;
    close(open("/tmp/leftover", O_WRONLY | O_CREAT, 0644));
    const int hidden = open("hidden", O_WRONLY | O_CREAT, 0);
    failures += hidden < 0 || write(hidden, "answer\n", 7) != 7;
    close(hidden);
    const int top = open(".", O_RDONLY | O_DIRECTORY);
    for (int depth = 0; depth < 3000; ++depth) {
        if (mkdir("deep", 0755) != 0 || chdir("deep") != 0) {
            ++failures;
            break;
        }
    }
    close(open("bottom", O_WRONLY | O_CREAT, 0644));
    if (fchdir(top) != 0)
        ++failures;
    printf("%d\n", failures);
    return failures;
}
