// The downgrade: the current 1.22P files of the directory turned back into 1.10 files.
#pragma once

#include "program/exit_status.h"

namespace zumgrade {

// Takes the directory's lock and clears what killed runs left, as the run does, writes the banner,
// then writes the 1.10 file of each current file to a temporary file while it finds the fields
// that would be lost, listing each on standard error. When any would be lost and `force` is not
// given, it drops the temporaries and renames nothing (status 6). Otherwise it moves the current
// files aside as ZUMEK.C22, ZUMEK.A22 and ZUMEK.N22 (no-replace renames, undone when one fails)
// and puts each 1.10 file under the name its current file had, with that file's mode, owner and
// group. Returns the statuses of the run: 0 done, 1 not begun (renames undone), 2 the current
// configuration cannot be read or is not of the 1.22P layout, 3 a file cannot be written, 4 an
// area or node file cannot be read or is not of the 1.22P layout, 6 fields would be lost.
ExitStatus runDowngrade(bool force);

}  // namespace zumgrade
