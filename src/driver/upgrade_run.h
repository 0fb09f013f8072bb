// The whole run in the current directory, from the lock to the last new file.
#pragma once

#include "driver/conversion_sequence.h"

namespace zumgrade {

// Takes the directory's lock (another run holding it: a line on standard error, status 1, nothing
// touched), removes temporary files that a killed run left behind, writes the banner, moves the
// old files aside and runs the conversion sequence, which does work alongside from the sizes in
// `overlap` on. Returns the run's exit status (0 to 4).
ExitStatus runUpgrade(const OverlapSizes& overlap = {});

}  // namespace zumgrade
