/* Waits for ever. With a file name after the marker it first creates that
 * file in the working directory, so that a test knows it is running. */
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc > 2)
        close(open(argv[2], O_WRONLY | O_CREAT, 0644));
    for (;;)
        pause();
}
