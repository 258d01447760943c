/* Tries to connect to each "address port" pair given after the marker and
 * prints each connection made. Exit status: the number made. */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    int count = 0;
    for (int i = 2; i + 1 < argc; i += 2) {
        struct sockaddr_in address = {0};
        address.sin_family = AF_INET;
        address.sin_port = htons((unsigned short)atoi(argv[i + 1]));
        if (inet_pton(AF_INET, argv[i], &address.sin_addr) != 1)
            continue;
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            continue;
        if (connect(fd, (struct sockaddr *)&address, sizeof address) == 0) {
            printf("connected: %s %s\n", argv[i], argv[i + 1]);
            ++count;
        }
        close(fd);
    }
    return count;
}
