// Maps a drive letter for the life of the object and then restores what the letter named before.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/drive_map.h"

namespace zumgrade::test {

class DriveGuard {
public:
    DriveGuard(char letter, const std::string& root) : letter_(letter), previous_(driveRoot(letter))
    {
        if (!mapDrive(letter, root)) {
            throw std::invalid_argument("cannot map drive to " + root);
        }
    }
    ~DriveGuard()
    {
        if (previous_) {
            mapDrive(letter_, *previous_);
        } else {
            unmapDrive(letter_);
        }
    }
    DriveGuard(const DriveGuard&) = delete;
    DriveGuard& operator=(const DriveGuard&) = delete;

private:
    char letter_;
    std::optional<std::string> previous_;
};

}  // namespace zumgrade::test
