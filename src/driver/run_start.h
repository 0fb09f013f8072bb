// What every run that changes the directory does before its own steps, the upgrade and the
// downgrade alike.
#pragma once

#include "driver/run_direction.h"
#include "platform/directory_lock.h"

namespace zumgrade {

// With `lock` taken on the directory (and held until the run ends): sets the note for a new file
// that cannot keep its owner, then makes sure the run may begin and clears what killed runs left.
// False, told on standard error with nothing changed, when the lock was not had or a restore was
// cut short here (a new file it held would be left behind for ever). Otherwise removes our
// temporary files (no live run owns one while the lock is held) and the second names that a
// rename to a kept name of `direction` left when it was cut short, and returns true.
bool prepareDirectory(const DirectoryLock& lock, const RunDirection& direction);

}  // namespace zumgrade
