/*
 * Makes the system's file calls in a way that lets them be counted, watched and made to fail.
 * Apart from startWriteback and close, the calls go through made(), which tells the observer,
 * counts the call, then either fails it with a fault's error or does it, and tells the observer
 * again. Counts, faults and observer are shared by the whole process. Failure is reported as the
 * system does it, by return value and errno.
 */
#include "platform/file_system.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace zumgrade::fs {
namespace {

// Fails the calls of one kind numbered `first` to `last`, both included; the first call after a
// reset is number 1.
struct Fault {
    Call call;
    unsigned first;
    unsigned last;
    int error;
};

// `counts` is indexed by the value of a Call, so each kind's value must stay below the length of
// allCalls.
constexpr std::size_t callKinds = std::size(allCalls);

// Counts and faults for the whole process. The run may make calls from two threads at once, so
// the counts are atomic; faults are set and reset only while no run is in progress.
std::array<std::atomic<unsigned>, callKinds> counts{};
std::vector<Fault> faults;
CallObserver observer;

// Counts the call; true (with errno set) when a fault says that this one fails.
bool injected(Call call)
{
    // The atomic increment gives each call its own number, even with two threads, and failed calls
    // count too.
    const unsigned number = ++counts[static_cast<std::size_t>(call)];
    // Where faults overlap, the one set first decides the error.
    for (const Fault& fault : faults) {
        if (fault.call == call && number >= fault.first && number <= fault.last) {
            errno = fault.error;
            return true;
        }
    }
    return false;
}

void notify(Call call, When when, int fd)
{
    if (observer) {
        // The observer may make calls that change errno, yet the caller must see the errno of its
        // own call.
        const int saved = errno;
        observer(call, when, fd);
        errno = saved;
    }
}

// Makes one call of the kind `call` on `fd`: tells the observer, then fails it with `failed` when
// a fault says so, else does it.
template <typename Result, typename Do>
Result made(Call call, int fd, Result failed, Do doIt)
{
    notify(call, When::before, fd);
    // An injected failure skips doIt, so nothing happens on disk. The count rises only after the
    // first notice, so an observer asking callsMade() there does not yet see this call.
    const Result result = injected(call) ? failed : doIt();
    notify(call, When::after, fd);
    return result;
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
    case Call::unlink: return "unlink";
    case Call::openDirectory: return "opendir";
    case Call::readDirectory: return "readdir";
    case Call::stat: return "stat";
    }
    return "?";
}

int open(const char* path, int flags, mode_t mode)
{
    return made(Call::open, -1, -1, [&] {
        int fd;
        // The retry sits inside made(), so an open interrupted by signals still counts once.
        do {
            fd = ::open(path, flags | O_CLOEXEC, mode);
        } while (fd < 0 && errno == EINTR);
        return fd;
    });
}

int openUnnamed(const char* directory)
{
    // The file has no name until linkUnnamed gives it one; closed before that, it is gone.
    return made(Call::openUnnamed, -1, -1, [&] { return ::open(directory, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600); });
}

ssize_t read(int fd, void* buffer, std::size_t size)
{
    return made(Call::read, fd, ssize_t{-1}, [&] {
        ssize_t n;
        do {
            n = ::read(fd, buffer, size);
        } while (n < 0 && errno == EINTR);
        return n;
    });
}

ssize_t readAt(int fd, void* buffer, std::size_t size, off_t offset)
{
    // Counted as Call::read, so it shares its numbering and faults with read(). pread leaves the
    // descriptor's offset where it was.
    return made(Call::read, fd, ssize_t{-1}, [&] {
        ssize_t n;
        do {
            n = ::pread(fd, buffer, size, offset);
        } while (n < 0 && errno == EINTR);
        return n;
    });
}

ssize_t write(int fd, const void* data, std::size_t size)
{
    // Only an interrupted call is repeated. A short write is returned as it is, and the caller
    // must write the rest.
    return made(Call::write, fd, ssize_t{-1}, [&] {
        ssize_t n;
        do {
            n = ::write(fd, data, size);
        } while (n < 0 && errno == EINTR);
        return n;
    });
}

int syncFile(int fd)
{
    return made(Call::syncFile, fd, -1, [&] { return ::fsync(fd); });
}

int syncDirectory(int fd)
{
    return made(Call::syncDirectory, fd, -1, [&] { return ::fsync(fd); });
}

int rename(const char* from, const char* to)
{
    return made(Call::rename, -1, -1, [&] { return ::rename(from, to); });
}

int renameNoReplace(const char* from, const char* to)
{
    // Fails with EEXIST when `to` exists, with no gap between test and rename.
    return made(Call::renameNoReplace, -1, -1,
                [&] { return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE); });
}

int link(const char* from, const char* to)
{
    return made(Call::link, -1, -1, [&] { return ::link(from, to); });
}

int linkUnnamed(int fd, const char* to)
{
    return made(Call::link, fd, -1, [&] {
        // Through /proc an unnamed file can be linked without the privilege that AT_EMPTY_PATH needs.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        // AT_SYMLINK_FOLLOW links the file behind the /proc entry, not the entry itself.
        return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to, AT_SYMLINK_FOLLOW);
    });
}

int changeMode(int fd, mode_t mode)
{
    return made(Call::changeMode, fd, -1, [&] { return ::fchmod(fd, mode); });
}

int changeOwner(int fd, uid_t owner, gid_t group)
{
    return made(Call::changeOwner, fd, -1, [&] { return ::fchown(fd, owner, group); });
}

// Starts writing the range out but does not make it durable; that still takes syncFile. It is
// neither counted nor open to faults.
int startWriteback(int fd, off_t offset, off_t length)
{
    return ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
}

int unlink(const char* path)
{
    return made(Call::unlink, -1, -1, [&] { return ::unlink(path); });
}

int close(int fd)
{
    // Not repeated after EINTR: Linux has already freed the descriptor, and a second close could
    // hit one another thread just opened.
    return ::close(fd);
}

DIR* openDirectory(const char* path)
{
    return made(Call::openDirectory, -1, static_cast<DIR*>(nullptr), [&] { return ::opendir(path); });
}

dirent* readDirectory(DIR* dir)
{
    return made(Call::readDirectory, -1, static_cast<dirent*>(nullptr), [&] {
        // Cleared right before readdir, so null with errno 0 means the end, and null with any
        // other value a failure.
        errno = 0;
        return ::readdir(dir);
    });
}

int stat(const char* path, struct stat* info)
{
    return made(Call::stat, -1, -1, [&] { return ::stat(path, info); });
}

int lstat(const char* path, struct stat* info)
{
    return made(Call::stat, -1, -1, [&] { return ::lstat(path, info); });
}

int fstat(int fd, struct stat* info)
{
    return made(Call::stat, fd, -1, [&] { return ::fstat(fd, info); });
}

void failCall(Call call, unsigned nth, int error, unsigned times)
{
    if (times > 0) {
        // nth 5 with times 3 covers calls 5 to 7. If the sum wraps below nth, the fault lasts up
        // to the largest number.
        faults.push_back({call, nth, nth + times - 1 < nth ? ~0u : nth + times - 1, error});
    }
}

// Numbering starts again at 1 for later failCall calls; the observer stays in place.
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

void observeCalls(CallObserver newObserver)
{
    // An empty observer turns the notices off, as notify() tests for one.
    observer = std::move(newObserver);
}

}  // namespace zumgrade::fs
