// The one door through which the program's file operations reach the system.
//
// Each function does what the system call of its name does and answers the same way (-1 or a
// negative count, with errno set, on failure); modules above the platform use the operations built
// on these, which report through Outcome. Tests may make the k-th call of a kind fail with an
// error number of their choice, to see how every step copes with every failure.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>

namespace zumgrade::fs {

// The kinds of call that can be made to fail.
enum class Call {
    open,             // open of a file or a directory
    openUnnamed,      // open of an unnamed temporary file (EOPNOTSUPP, EISDIR: not offered here)
    read,
    write,
    syncFile,         // fsync of a file
    syncDirectory,    // fsync of a directory
    rename,           // rename that may replace (the last fallback, after a check)
    renameNoReplace,  // rename that refuses to replace (EINVAL, ENOSYS: not offered here)
    link,             // hard link, also of an unnamed temporary file into the directory
    changeMode,       // fchmod
    changeOwner,      // fchown
    unlink,           // removal of a name
    openDirectory,    // opendir
    readDirectory,    // readdir
    stat,             // stat, lstat or fstat
};
inline constexpr Call allCalls[] = {Call::open,          Call::openUnnamed,   Call::read,          Call::write,
                                    Call::syncFile,      Call::syncDirectory, Call::rename,        Call::renameNoReplace,
                                    Call::link,          Call::changeMode,    Call::changeOwner,   Call::unlink,
                                    Call::openDirectory, Call::readDirectory, Call::stat};
const char* callName(Call call);

int open(const char* path, int flags, mode_t mode = 0);
// Opens an unnamed temporary file for writing in `directory` (O_TMPFILE), private to its owner.
int openUnnamed(const char* directory);
ssize_t read(int fd, void* buffer, std::size_t size);
// pread: reads at `offset` without moving the descriptor's position; counted and failed as a read.
ssize_t readAt(int fd, void* buffer, std::size_t size, off_t offset);
ssize_t write(int fd, const void* data, std::size_t size);
int syncFile(int fd);
int syncDirectory(int fd);
int rename(const char* from, const char* to);
int renameNoReplace(const char* from, const char* to);
int link(const char* from, const char* to);
// Gives the unnamed temporary file open as `fd` the name `to`; never replaces.
int linkUnnamed(int fd, const char* to);
int changeMode(int fd, mode_t mode);
int changeOwner(int fd, uid_t owner, gid_t group);
// Asks the system to start writing the given range of the file to disk, without waiting for it
// (sync_file_range), so that a later fsync has less left to do. Not made to fail: it is only a
// hint, and fsync still reports what fails.
int startWriteback(int fd, off_t offset, off_t length);
int unlink(const char* path);
// Not made to fail: closing is what the program does after a failure.
int close(int fd);
DIR* openDirectory(const char* path);
// The next entry; nullptr at the end (errno 0) or on failure (errno set).
dirent* readDirectory(DIR* dir);
int stat(const char* path, struct stat* info);
int lstat(const char* path, struct stat* info);
int fstat(int fd, struct stat* info);

// --- Fault injection, for tests ---

// From now on, calls number `nth` to `nth + times - 1` (counted from 1 since the last reset) of
// `call` fail with `error` without reaching the system. Several faults may be set at once.
void failCall(Call call, unsigned nth, int error, unsigned times = 1);
// Forgets every fault and sets every count back to 0.
void resetFaults();
// How many calls of the kind were made since the last reset.
unsigned callsMade(Call call);

// --- Watching calls, for tests ---

enum class When { before, after };
// Told of every call of the kinds above (before it is made and after it returned, a failed or
// injected one included), with the descriptor it works on (-1 for a call by name). The observer
// may itself touch the file system (not through this door), for instance to change a file just
// before the program removes it. Set while no run is in progress; an empty one stops it.
using CallObserver = std::function<void(Call call, When when, int fd)>;
void observeCalls(CallObserver observer);

}  // namespace zumgrade::fs
