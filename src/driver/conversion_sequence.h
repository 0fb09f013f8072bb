// The second half of the run: convert the configuration, the areas and the nodes, in that order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/startup.h"
#include "program/exit_status.h"

namespace zumgrade {

// From what sizes on the run puts work on a second thread. Below them a thread would save too
// little for what it costs. Tests lower them to run the overlapped paths on small files.
struct OverlapSizes {
    // Areas from which on the area file is committed while the nodes are converted.
    std::size_t areasForCommitAlongside = 1000;
    // Bytes of the old node file from which on it is read and sorted while the areas are
    // converted. Both are then held in memory at once, which smaller runs are spared: their
    // nodes take under half a second to read.
    std::uint64_t nodeBytesForReadingAlongside = std::uint64_t{256} << 20;
};

// Reads each old file and writes its new file, writing one progress line for each step, and
// returns the run's exit status: 0 when all three new files are in place, 2 when the old
// configuration cannot be loaded, 3 when a new file cannot be written, 4 when an old area or node
// file cannot be read whole (the run stops there, and no new file stands for the failed one).
// Each new file is created under the name its old file had (`names`), with that file's mode, and
// its owner and group where the process may set them. Each progress line is written once the
// step before it is done, whatever ran alongside.
ExitStatus runConversionSequence(const OriginalNames& names, const OverlapSizes& overlap = {});

}  // namespace zumgrade
