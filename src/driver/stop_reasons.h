// What the user is told on standard error when the run stops, or goes on over damaged input:
// why, and what to do next. Standard output is not touched here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/startup.h"
#include "platform/directory_lock.h"
#include "platform/input_damage.h"
#include "platform/outcome.h"

namespace zumgrade {

// Why a rename of a data file to its kept name cannot be done, as the directory shows it, and
// what to do about it.
struct RenameObstacle {
    std::string why;   // "ZUMEK.C11 already exists"
    std::string next;  // the next step; may be empty
};

// Looks at the directory for what stops renaming `from` to `to`: the kept name taken, the file
// missing, two names that differ only in case, not a regular file, no permission to rename in
// the directory. Nothing when none of these is seen.
std::optional<RenameObstacle> findRenameObstacle(std::string_view from, std::string_view to);

// After a rename of the run failed with `outcome`: "zumgrade: cannot rename FROM to TO: why",
// and the next step on a line of its own.
void explainRenameFailure(std::string_view from, std::string_view to, const Outcome& outcome);

// When `lock` on the directory was not had: that another run holds it, or why it could not be
// taken; that nothing was changed; and, while another run holds it, to wait and then run
// `command` again.
void explainLockNotHeld(const DirectoryLock& lock, std::string_view command);

// After the run stopped with status 2, 3 or 4: which files stand under which names, and that
// `zumgrade --restore` puts the old files back. `names` are the names the old files had.
void explainStoppedRun(const OriginalNames& names);

// "A", "A and B", "A, B and C".
std::string listedNames(const std::vector<std::string>& names);

// Damage that the conversion of a file went over, one sentence for each kind found.
std::vector<std::string> describeDamage(const InputDamage& damage);

// "zumgrade: warning: FILE: sentence" on standard error for each sentence of describeDamage.
void warnAboutDamage(std::string_view fileName, const InputDamage& damage);

}  // namespace zumgrade
