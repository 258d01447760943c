/* Prints who and where it is, then its environment, one entry per line;
 * with "make" after the marker it also creates the file "made". */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

extern char **environ;

int main(int argc, char **argv)
{
    gid_t groups[64];
    const int groupCount = getgroups(64, groups);
    char cwd[4096] = "";
    char host[256] = "";
    if (!getcwd(cwd, sizeof cwd))
        strcpy(cwd, "?");
    gethostname(host, sizeof host);
    printf("ids %d %d %d %d groups %d\n", (int)getuid(), (int)geteuid(), (int)getgid(),
           (int)getegid(), groupCount);
    printf("cwd %s\nhost %s\n", cwd, host);
    for (char **entry = environ; *entry; ++entry)
        printf("env %s\n", *entry);
    if (argc > 2 && strcmp(argv[2], "make") == 0)
        close(open("made", O_WRONLY | O_CREAT, 0644));
    return 0;
}
