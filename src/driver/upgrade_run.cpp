#include "driver/upgrade_run.h"

#include <cstdio>
#include <string>
#include <vector>

#include "driver/conversion_sequence.h"
#include "driver/interrupted_renames.h"
#include "driver/restore_plan.h"
#include "driver/startup.h"
#include "driver/stop_reasons.h"
#include "platform/atomic_file.h"
#include "platform/directory_lock.h"
#include "platform/temporary_names.h"
#include "program/exit_status.h"

namespace zumgrade {

ExitStatus runUpgrade(const OverlapSizes& overlap)
{
    // A new file that cannot keep the owner of the old one is told of as it is written.
    listenForOwnerNotKept(noteOwnerNotKept);
    // Held until the run ends, however it ends: no second run works on the files meanwhile.
    const DirectoryLock lock(".");
    if (!lock.held()) {
        explainLockNotHeld(lock, "zumgrade");
        return statusNotStarted;
    }
    // A new file held by a restore that was stopped would be left behind for ever by a run.
    if (const std::vector<std::string> held = filesHeldByAStoppedRestore(); !held.empty()) {
        std::fprintf(stderr, "zumgrade: a restore was cut short here: %s %s; nothing was changed\n"
                             "zumgrade: run `zumgrade --restore` to finish it, then run zumgrade again\n",
                     listedNames(held).c_str(), held.size() == 1 ? "is left" : "are left");
        return statusNotStarted;
    }
    // With the lock held, no live run owns a temporary of ours here: each was left by a killed one.
    std::vector<std::string> removed;
    const Outcome cleaned = removeTemporaries(".", &removed);
    for (const std::string& name : removed) {
        std::fprintf(stderr, "zumgrade: removed %s, left behind by a run that was stopped\n", name.c_str());
    }
    if (!cleaned) {
        std::fprintf(stderr, "zumgrade: could not remove a temporary file left behind by an earlier run (%s)\n",
                     cleaned.reason().c_str());
    }

    removeSecondKeptNames();

    printBanner();
    OriginalNames names;
    if (!moveOldFilesAside(&names)) {
        return statusNotStarted;
    }
    const ExitStatus status = runConversionSequence(names, overlap);
    if (status != statusSuccess) {
        explainStoppedRun(names);
    }
    return status;
}

}  // namespace zumgrade
