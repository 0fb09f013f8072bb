#include "platform/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/file_system.h"

namespace zumgrade {
namespace {

// flock without waiting, tried again after a signal: 0, or the error number.
int tryLock(int fd, int operation)
{
    int result;
    do {
        result = flock(fd, operation | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

}  // namespace

DirectoryLock::DirectoryLock(const std::string& directory)
{
    const int fd = fs::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        outcome_ = Outcome::failure(errno);
        return;
    }
    // A look holds its shared lock for a few microseconds; a run holds the lock for its length.
    constexpr int attempts = 50;
    constexpr auto pause = std::chrono::milliseconds(2);
    int error = tryLock(fd, LOCK_EX);
    for (int attempt = 1; error == EWOULDBLOCK && attempt < attempts; ++attempt) {
        std::this_thread::sleep_for(pause);
        error = tryLock(fd, LOCK_EX);
    }
    if (error != 0) {
        heldByAnother_ = error == EWOULDBLOCK;
        outcome_ = Outcome::failure(error);
        fs::close(fd);
        return;
    }
    fd_ = fd;
}

DirectoryLock::~DirectoryLock()
{
    if (fd_ >= 0) {
        fs::close(fd_);  // closing the last descriptor releases the lock
    }
}

LockLook lookDirectoryLock(const std::string& directory)
{
    LockLook look;
    const int fd = fs::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        look.outcome = Outcome::failure(errno);
        return look;
    }
    if (const int error = tryLock(fd, LOCK_SH); error == EWOULDBLOCK) {
        look.heldByAnother = true;
    } else if (error != 0) {
        look.outcome = Outcome::failure(error);
    }
    fs::close(fd);  // lets the shared lock go
    return look;
}

}  // namespace zumgrade
