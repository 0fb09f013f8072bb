// The first half of the run: banner and moving the old data files aside (and, for the downgrade,
// the current files: the same steps with the downgrade's kept names).
#pragma once

#include <array>
#include <string>

#include "driver/run_direction.h"
#include "format/data_files.h"
#include "program/version.h"  // versionText

namespace zumgrade {

// The names that the configuration, area and node files had on disk before the run, in that
// order: each new file is created under the name of the old file it replaces.
using OriginalNames = std::array<std::string, dataFiles.size()>;

// Writes the banner, the title (which names the layouts of `direction`) and the separator line
// to standard output.
void printBanner(const RunDirection& direction = upgradeDirection);

// Renames ZUMEK.CFG, ZUMEK.ARE and ZUMEK.NOD to ZUMEK.C11, ZUMEK.A11 and ZUMEK.N11, writing one
// progress line for each; a name that is not a regular file is refused. When a rename fails it
// writes the error line, undoes the renames done so far in reverse order, each back to the name
// the file had, and returns false. The reason of the failure goes to standard error, and so does,
// for an undo that fails, which file is left under which name and the command that finishes the
// undo. On success `names` (when given) receives the names the files had.
bool moveOldFilesAside(OriginalNames* names = nullptr);

// As moveOldFilesAside, renaming each data file to its kept name of `direction`.
bool moveFilesAside(const RunDirection& direction, OriginalNames* names = nullptr);

}  // namespace zumgrade
