/*
 * Wraps the unlink and directory sync of the file-system door, turning errno into an Outcome.
 */
#include "platform/directory_updates.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/file_system.h"

namespace zumgrade {

Outcome removeFile(const std::string& path)
{
    return fs::unlink(path.c_str()) == 0 ? Outcome::success() : Outcome::failure(errno);
}

Outcome syncDirectory(const std::string& path)
{
    const int fd = fs::open(path.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        return Outcome::failure(errno);
    }
    // The Outcome is made before the close, which could overwrite errno.
    const Outcome synced = fs::syncDirectory(fd) == 0 ? Outcome::success() : Outcome::failure(errno);
    fs::close(fd);
    return synced;
}

}  // namespace zumgrade
