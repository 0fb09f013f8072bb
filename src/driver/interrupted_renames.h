// Renames by link and unlink that were cut short between their two steps.
//
// Where the file system cannot rename without replacing, a rename is a link to the new name and
// then an unlink of the old one; cut short between the two (a kill, a power loss), it leaves one
// file under both names. Such a pair holds nothing twice: removing one name finishes the step.
#pragma once

#include <string_view>

namespace zumgrade {

// True when `name` and `keptName` (each found without regard to case) are two names of one file.
bool keptNameIsSecondName(std::string_view name, std::string_view keptName);

// For each old data file that stands under its own name and its kept name at once, removes the
// kept name, so that the file stands as it did before the run, and says so on standard error.
void removeSecondKeptNames();

}  // namespace zumgrade
