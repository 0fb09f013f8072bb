// An exclusive lock on a directory, held for as long as the object lives, and a look at whether
// one is held that never keeps a holder out.
//
// The lock is an flock on the directory itself, so it leaves no file behind and goes with the
// process, however the process ends. Every run of the program takes it before it touches a file.
#pragma once

#include <string>

#include "platform/outcome.h"

namespace zumgrade {

class DirectoryLock {
public:
    // Takes the lock, waiting at most a short moment (about a tenth of a second) while it is
    // busy: long enough for a lookDirectoryLock() of another process to let go, too short to
    // wait for a run.
    explicit DirectoryLock(const std::string& directory = ".");
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    bool held() const { return fd_ >= 0; }
    // True when the lock was not had because another process holds it.
    bool heldByAnother() const { return heldByAnother_; }
    // Success when held; else why not.
    const Outcome& outcome() const { return outcome_; }

private:
    int fd_ = -1;
    bool heldByAnother_ = false;
    Outcome outcome_;
};

struct LockLook {
    bool heldByAnother = false;  // a DirectoryLock of another process holds the directory
    Outcome outcome;             // why the look could not be had; success otherwise
};

// Whether another process holds the directory's lock, found by taking a shared lock and letting
// it go at once, never waiting. A DirectoryLock that meets that moment waits it out, so a look
// never makes a run fail; looks never stand in each other's way.
LockLook lookDirectoryLock(const std::string& directory = ".");

}  // namespace zumgrade
