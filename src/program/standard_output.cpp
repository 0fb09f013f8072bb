#include "program/standard_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zumgrade {
namespace {

// The errno of the first write to descriptor 1 that failed; 0 while none has.
int firstWriteError = 0;

// The write function of the stream: all of `data`, or 0 with the reason kept (the C library's
// stdio does not keep it, and a later flush that has nothing left to write succeeds).
ssize_t writeAll(void*, const char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(STDOUT_FILENO, data + done, size - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (firstWriteError == 0) {
                firstWriteError = written < 0 ? errno : EIO;
            }
            return 0;
        }
        done += static_cast<std::size_t>(written);
    }
    return static_cast<ssize_t>(size);
}

}  // namespace

void watchStandardOutput()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // Lands on this descriptor, the lowest free one, as those below it are open.
            if (::open("/dev/null", O_RDONLY) < 0) {
                break;
            }
        }
    }
    // The GNU C library lets a program set stdout like any other variable.
    cookie_io_functions_t functions{};
    functions.write = writeAll;
    std::FILE* watched = fopencookie(nullptr, "w", functions);
    if (watched == nullptr) {
        return;  // stdout stays as it was: its failures are still found, only without a reason
    }
    std::setvbuf(watched, nullptr, ::isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
    std::fflush(stdout);
    stdout = watched;
}

bool standardOutputWritten(const char* program)
{
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
        return true;
    }
    const int reason = firstWriteError != 0 ? firstWriteError : errno;
    std::fprintf(stderr, "%s: cannot write the output: %s\n", program, std::strerror(reason));
    return false;
}

}  // namespace zumgrade
