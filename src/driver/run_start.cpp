/*
 * Lets a run begin only after two checks that can each stop it, the lock and then files held by a
 * stopped restore; the deletions come after both, so a refusal leaves the directory untouched.
 */
#include "driver/run_start.h"

#include <cstdio>
#include <string>
#include <vector>

#include "driver/interrupted_renames.h"
#include "driver/restore_plan.h"
#include "driver/stop_reasons.h"
#include "platform/atomic_file.h"
#include "platform/temporary_names.h"

namespace zumgrade {

bool prepareDirectory(const DirectoryLock& lock, const RunDirection& direction)
{
    // A new file that cannot keep the owner of the old one is told of as it is written.
    listenForOwnerNotKept(noteOwnerNotKept);
    if (!lock.held()) {
        explainLockNotHeld(lock, direction.command);
        return false;
    }
    // Files held in either direction stop either kind of run. An unreadable directory gives an
    // empty list and passes here.
    if (const std::vector<std::string> held = filesHeldByAStoppedRestore(); !held.empty()) {
        std::fprintf(stderr, "zumgrade: a restore was cut short here: %s %s; nothing was changed\n"
                             "zumgrade: run `zumgrade --restore` to finish it, then run %.*s again\n",
                     listedNames(held).c_str(), held.size() == 1 ? "is left" : "are left",
                     static_cast<int>(direction.command.size()), direction.command.data());
        return false;
    }
    std::vector<std::string> removed;
    const Outcome cleaned = removeTemporaries(".", &removed);
    for (const std::string& name : removed) {
        std::fprintf(stderr, "zumgrade: removed %s, left behind by a run that was stopped\n", name.c_str());
    }
    // A failed clean-up is only reported; the run still goes ahead.
    if (!cleaned) {
        std::fprintf(stderr, "zumgrade: could not remove a temporary file left behind by an earlier run (%s)\n",
                     cleaned.reason().c_str());
    }
    // Works on the names moveFilesAside renames to: ZUMEK.C11 for an upgrade, ZUMEK.C22 for a
    // downgrade.
    removeSecondKeptNames(direction);
    return true;
}

}  // namespace zumgrade
