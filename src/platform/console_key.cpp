#include "platform/console_key.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace zumgrade {

namespace {

int readOneByte(int fd)
{
    unsigned char byte = 0;
    for (;;) {
        ssize_t got = read(fd, &byte, 1);
        if (got == 1) {
            return byte;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return -1;  // end of input or a read error
    }
}

}  // namespace

int readConsoleKey()
{
    std::fflush(stdout);  // a prompt written before the question must be seen first
    const int fd = STDIN_FILENO;

    termios saved{};
    if (!isatty(fd) || tcgetattr(fd, &saved) != 0) {
        return readOneByte(fd);
    }
    termios single = saved;
    single.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    single.c_cc[VMIN] = 1;
    single.c_cc[VTIME] = 0;
    // TCSANOW keeps a key that was typed ahead of the question.
    if (tcsetattr(fd, TCSANOW, &single) != 0) {
        return readOneByte(fd);
    }
    int key = readOneByte(fd);
    tcsetattr(fd, TCSANOW, &saved);
    return key;
}

}  // namespace zumgrade
