#include "driver/upgrade_run.h"

#include "driver/conversion_sequence.h"
#include "driver/run_start.h"
#include "driver/startup.h"
#include "driver/stop_reasons.h"
#include "platform/directory_lock.h"
#include "program/exit_status.h"

namespace zumgrade {

ExitStatus runUpgrade(const OverlapSizes& overlap)
{
    // Held until the run ends, however it ends: no second run works on the files meanwhile.
    const DirectoryLock lock(".");
    if (!prepareDirectory(lock, upgradeDirection)) {
        return statusNotStarted;
    }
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
