// The second half of the run: convert the configuration, the areas and the nodes, in that order.
#pragma once

#include "driver/startup.h"

namespace zumgrade {

// Reads each old file and writes its new file, writing one progress line for each step, and
// returns the run's exit status: 0 when all three new files are in place, 2 when the old
// configuration cannot be loaded, 3 when a new file cannot be written, 4 when an old area or node
// file cannot be read whole (the run stops there, and no new file stands for the failed one).
// Each new file is created under the name its old file had (`names`), with that file's mode, and
// its owner and group where the process may set them.
int runConversionSequence(const OriginalNames& names);

}  // namespace zumgrade
