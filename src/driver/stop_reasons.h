// What the user is told on standard error when the run stops, or goes on over damaged input:
// why, and what to do next. Standard output is not touched here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/startup.h"
#include "format/file_type.h"
#include "platform/atomic_file.h"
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

// Looks at the directory for what stops renaming `from` to `to`: a directory that cannot be
// read, the kept name taken, the file missing, two names that differ only in case, a name that
// cannot be followed (a dangling symlink, a loop), not a regular file, no permission to rename
// in the directory. Nothing when none of these is seen.
std::optional<RenameObstacle> findRenameObstacle(std::string_view from, std::string_view to);

// True when a kept name of the downgrade (ZUMEK.C22 and the like) stands here: the directory was
// downgraded, and the run's kept names, when taken, hold the 1.10 data from before that.
bool directoryShowsADowngrade();

// After a rename of the run failed with `outcome`: "zumgrade: cannot rename FROM to TO: why",
// and the next step on a line of its own.
void explainRenameFailure(std::string_view from, std::string_view to, const Outcome& outcome);

// After the undo of a rename (moving `from` back to `to`) failed with `outcome`: that `what` is
// left as `from`, and the `mv -n` command that finishes the undo.
void explainFailedUndo(const std::string& from, const std::string& to, const Outcome& outcome, const std::string& what);

// When `lock` on the directory was not had: that another run holds it, or why it could not be
// taken; that nothing was changed; and, while another run holds it, to wait and then run
// `command` again.
void explainLockNotHeld(const DirectoryLock& lock, std::string_view command);

// After the run stopped with status 2, 3 or 4: which files stand under which names, and the
// layout they hold where it is not the one their kept name stands for, and that `zumgrade
// --restore` puts the files back. `names` are the names the files had before the run of
// `direction` moved them aside.
void explainStoppedRun(const OriginalNames& names, const RunDirection& direction = upgradeDirection);

// After the old configuration could not be loaded (`outcome`: why it could not be opened or read,
// success when its version numbers are wrong): "zumgrade: REASON" on standard error.
void explainConfigNotLoaded(const Outcome& outcome);

// Why ZUMEK.C11 (or the configuration file `name`) is not of the 1.10 layout, as its content
// shows; empty when it is, or when it cannot be read.
std::string configurationNotOld(std::string_view name);

// "A", "A and B", "A, B and C".
std::string listedNames(const std::vector<std::string>& names);

// Damage that the conversion of a file went over, one sentence for each kind found.
std::vector<std::string> describeDamage(const InputDamage& damage);

// "zumgrade: warning: FILE: at offset N, node R: what" on standard error for each piece of damage
// in the kept file `fileName` (of `kind`, in the 1.10 layout, or in `layout`), then one such line
// for each sentence of describeDamage: what the conversion did with it. Nothing when `damage` is
// none.
void warnAboutDamage(std::string_view fileName, FileKind kind, const InputDamage& damage, Layout layout = Layout::old110);

// "zumgrade: FILE: could not keep the owner (and group) of the file it replaces (why); it belongs
// to OWNER:GROUP" on standard error, as the new file is written.
void noteOwnerNotKept(const OwnerNotKept& lost);

}  // namespace zumgrade
