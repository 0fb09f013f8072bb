// The two ways a run can go: the upgrade, from 1.10 to 1.22P, and the downgrade back. They share
// their steps (the lock, the clean-up, the banner, the renames aside with their undo); only the
// names the files are kept under and the words that name the layouts differ.
#pragma once

#include <string_view>

#include "format/data_files.h"

namespace zumgrade {

struct RunDirection {
    std::string_view DataFile::*keptName;  // where the run moves each file aside
    std::string_view from;                 // the layout the files hold before the run
    std::string_view to;                   // and after it
    std::string_view filesMoved;           // what the files it moves aside are called: "old", "current"
    std::string_view command;              // what runs it: "zumgrade", "zumgrade --downgrade"
};

inline constexpr RunDirection upgradeDirection{&DataFile::keptName, "1.10", "1.22P", "old", "zumgrade"};
inline constexpr RunDirection downgradeDirection{&DataFile::downgradeKeptName, "1.22P", "1.10", "current",
                                                 "zumgrade --downgrade"};

}  // namespace zumgrade
