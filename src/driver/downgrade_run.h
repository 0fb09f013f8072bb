// The downgrade: the current 1.22P files of the directory turned back into 1.10 files.
#pragma once

#include <cstdint>

#include "program/exit_status.h"

namespace zumgrade {

// From what size of the current node file on the downgrade writes it on a second thread. Below it
// a thread saves too little for what it costs; tests lower it to run that path on small files.
struct DowngradeOverlap {
    std::uint64_t nodeBytesForAlongside = std::uint64_t{16} << 20;
};

// Takes the directory's lock and clears what killed runs left, as the run does, writes the banner,
// then writes the 1.10 file of each current file to a temporary file while it finds the fields
// that would be lost, listing each on standard error. When any would be lost and `force` is not
// given, it drops the temporaries and renames nothing (status 6). Otherwise it moves the current
// files aside as ZUMEK.C22, ZUMEK.A22 and ZUMEK.N22 (no-replace renames, undone when one fails)
// and puts each 1.10 file under the name its current file had, with that file's mode, owner and
// group. Returns the statuses of the run: 0 done, 1 not begun (renames undone), 2 the current
// configuration cannot be read or is not of the 1.22P layout, 3 a file cannot be written, 4 an
// area or node file cannot be read or is not of the 1.22P layout, 6 fields would be lost.
//
// A node file of `overlap.nodeBytesForAlongside` bytes or more is downgraded on a second thread
// while the area file is; the lines come in the order of the files all the same.
ExitStatus runDowngrade(bool force, const DowngradeOverlap& overlap = {});

}  // namespace zumgrade
