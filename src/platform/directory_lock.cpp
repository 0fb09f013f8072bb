#include "platform/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "platform/file_system.h"

namespace zumgrade {

DirectoryLock::DirectoryLock(const std::string& directory)
{
    const int fd = fs::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        outcome_ = Outcome::failure(errno);
        return;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        heldByAnother_ = errno == EWOULDBLOCK;
        outcome_ = Outcome::failure(errno);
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

}  // namespace zumgrade
