// An exclusive lock on a directory, held for as long as the object lives.
//
// The lock is an flock on the directory itself, so it leaves no file behind and goes with the
// process, however the process ends. Every run of the program takes it before it touches a file.
#pragma once

#include <string>

#include "platform/outcome.h"

namespace zumgrade {

class DirectoryLock {
public:
    // Tries to take the lock at once; never waits.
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

}  // namespace zumgrade
