// Renames by link and unlink that were cut short between their two steps.
//
// Where the file system cannot rename without replacing, a rename is a link to the new name and
// then an unlink of the old one; cut short between the two (a kill, a power loss), it leaves one
// file under both names. Such a pair holds nothing twice: removing one name finishes the step.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/run_direction.h"
#include "platform/outcome.h"

namespace zumgrade {

// A data file under its own name and its kept name at once.
struct SecondKeptName {
    std::string_view dataFile;  // ZUMEK.CFG
    std::string name;      // the data file's name on disk
    std::string keptName;  // the kept name on disk, the one to remove
};

// The pairs that the run finishes before its renames, by removing the kept name: only where no
// other kept name stands, so that the directory is then as before a run. Elsewhere the run stops
// at the kept name that stands, and the restore, which sees the whole directory, finishes them.
// None when the directory cannot be read; `listing`, when given, receives the reason. The kept
// names are those of `direction`.
std::vector<SecondKeptName> secondKeptNamesTheRunRemoves(Outcome* listing = nullptr,
                                                         const RunDirection& direction = upgradeDirection);

// Removes those kept names, and says so on standard error.
void removeSecondKeptNames(const RunDirection& direction = upgradeDirection);

}  // namespace zumgrade
