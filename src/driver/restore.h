// Putting a directory back as it was before a run: the kept 1.10 files under their old names.
#pragma once

#include <cstdint>

#include "driver/conversion_sequence.h"
#include "program/exit_status.h"

namespace zumgrade {

// From what size of the kept node file on a restore after a run compares the node file on a
// second thread while it compares the configuration and the area file. The run reads its nodes
// alongside the areas from the same size on, so the restore holds no more at once than the run.
// Tests lower it to run that path on small files.
struct RestoreOverlap {
    std::uint64_t nodeBytesForComparingAlongside = OverlapSizes{}.nodeBytesForReadingAlongside;
};

// Takes the directory's lock and renames each kept file (ZUMEK.C11, ZUMEK.A11, ZUMEK.N11) back to
// the name its old file had: the name of the new file where one stands (or the name that an
// earlier restore's private file carries), else the upper-case name. Before anything is changed
// the directory is read whole, and the restore refuses (standard error says why and what to do)
// when it cannot be read, when two names differ only in case, or when a kept file is missing or
// not a regular file. Each new file is then moved aside under a private name and compared, by the
// descriptor that holds it, with what the run makes of its kept file; the kept files are renamed
// back; and only then are the files held removed, each only while its name still stands for the
// file compared. A file that differs, or any failure, stops the restore with every one of its
// renames undone. Temporary files of ours that a stopped run left are removed, and a name left by
// a rename cut short between its link and its unlink is removed first. Writes one line per step
// to standard output. Returns 0 when the kept files stand under their old names (or there was
// none), else 1.
ExitStatus runRestore(const RestoreOverlap& overlap = {});

}  // namespace zumgrade
