// The second half of the run: convert the configuration, the areas and the nodes, in that order.
#pragma once

namespace zumgrade {

// Reads each old file and writes its new file, writing one progress line for each step, and
// returns the run's exit status: 0 when all three new files are in place, 2 when the old
// configuration cannot be loaded, 3 when a new file cannot be written (the run stops there).
int runConversionSequence();

}  // namespace zumgrade
