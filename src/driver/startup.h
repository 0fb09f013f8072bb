// The first half of the run: banner and moving the old data files aside.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "driver/version.h"  // versionText

namespace zumgrade {

// Writes the banner, the title and the separator line to standard output.
void printBanner();

// Renames ZUMEK.CFG, ZUMEK.ARE and ZUMEK.NOD to ZUMEK.C11, ZUMEK.A11 and ZUMEK.N11, writing one
// progress line for each. When a rename fails it writes the error line, undoes the renames done
// so far in reverse order, each back to the name the file had, and returns false.
// `rename` is the no-replace rename of the platform; tests may watch the calls through it.
using RenameOperation = std::function<bool(std::string_view from, std::string_view to, std::string* actualFrom)>;
bool moveOldFilesAside(const RenameOperation& rename);
bool moveOldFilesAside();

}  // namespace zumgrade
