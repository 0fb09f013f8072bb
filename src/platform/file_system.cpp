#include "platform/file_system.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

namespace zumgrade::fs {
namespace {

struct Fault {
    Call call;
    unsigned first;
    unsigned last;
    int error;
};

constexpr std::size_t callKinds = std::size(allCalls);

// Counts and faults for the whole process. The run may make calls from two threads at once, so
// the counts are atomic; faults are set and reset only while no run is in progress.
std::array<std::atomic<unsigned>, callKinds> counts{};
std::vector<Fault> faults;

// Counts the call; true (with errno set) when a fault says that this one fails.
bool injected(Call call)
{
    const unsigned number = ++counts[static_cast<std::size_t>(call)];
    for (const Fault& fault : faults) {
        if (fault.call == call && number >= fault.first && number <= fault.last) {
            errno = fault.error;
            return true;
        }
    }
    return false;
}

}  // namespace

const char* callName(Call call)
{
    switch (call) {
    case Call::open: return "open";
    case Call::openUnnamed: return "open of an unnamed file";
    case Call::read: return "read";
    case Call::write: return "write";
    case Call::syncFile: return "fsync of a file";
    case Call::syncDirectory: return "fsync of a directory";
    case Call::rename: return "rename";
    case Call::renameNoReplace: return "renameat2";
    case Call::link: return "link";
    case Call::changeMode: return "fchmod";
    case Call::changeOwner: return "fchown";
    }
    return "?";
}

int open(const char* path, int flags, mode_t mode)
{
    if (injected(Call::open)) {
        return -1;
    }
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int openUnnamed(const char* directory)
{
    if (injected(Call::openUnnamed)) {
        return -1;
    }
    return ::open(directory, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}

ssize_t read(int fd, void* buffer, std::size_t size)
{
    if (injected(Call::read)) {
        return -1;
    }
    ssize_t n;
    do {
        n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

ssize_t write(int fd, const void* data, std::size_t size)
{
    if (injected(Call::write)) {
        return -1;
    }
    ssize_t n;
    do {
        n = ::write(fd, data, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

int syncFile(int fd)
{
    return injected(Call::syncFile) ? -1 : ::fsync(fd);
}

int syncDirectory(int fd)
{
    return injected(Call::syncDirectory) ? -1 : ::fsync(fd);
}

int rename(const char* from, const char* to)
{
    return injected(Call::rename) ? -1 : ::rename(from, to);
}

int renameNoReplace(const char* from, const char* to)
{
    return injected(Call::renameNoReplace) ? -1 : ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int link(const char* from, const char* to)
{
    return injected(Call::link) ? -1 : ::link(from, to);
}

int linkUnnamed(int fd, const char* to)
{
    if (injected(Call::link)) {
        return -1;
    }
    // Through /proc an unnamed file can be linked without the privilege that AT_EMPTY_PATH needs.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to, AT_SYMLINK_FOLLOW);
}

int changeMode(int fd, mode_t mode)
{
    return injected(Call::changeMode) ? -1 : ::fchmod(fd, mode);
}

int changeOwner(int fd, uid_t owner, gid_t group)
{
    return injected(Call::changeOwner) ? -1 : ::fchown(fd, owner, group);
}

int startWriteback(int fd, off_t offset, off_t length)
{
    return ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
}

int unlink(const char* path)
{
    return ::unlink(path);
}

int close(int fd)
{
    return ::close(fd);
}

void failCall(Call call, unsigned nth, int error, unsigned times)
{
    if (times > 0) {
        faults.push_back({call, nth, nth + times - 1 < nth ? ~0u : nth + times - 1, error});
    }
}

void resetFaults()
{
    faults.clear();
    for (std::atomic<unsigned>& count : counts) {
        count = 0;
    }
}

unsigned callsMade(Call call)
{
    return counts[static_cast<std::size_t>(call)];
}

}  // namespace zumgrade::fs
