// Moving a file, within a drive or from one drive to another.
#pragma once

#include <string_view>

#include "platform/outcome.h"

namespace zumgrade {

// Moves the file `source` to `target`: success when the file was moved; a failure leaves the
// source as it was, and shows and ends nothing. Paths are those of platform/drive_map.h; a path
// whose second character is a colon names its drive by its first character (either case), any
// other lies on the current drive. Names are found without regard to case.
//
// On one drive the source is renamed, and an existing target makes the move fail. Where the
// two paths of one drive lie on different host file systems, the file is copied to a new target
// and the source deleted instead, again never over an existing target.
//
// Between drives the file is copied and the source deleted; an existing target is emptied and
// takes the copy. The move fails, deleting the target and keeping the source, when the source
// cannot be read to its end, when the target cannot be completed on disk as it is closed, when
// the source cannot be deleted, or when both paths name the same file. A write that fails during
// the copy is taken for a full target drive: the incomplete target is deleted, the source kept,
// and the failure is one that targetDriveFull() recognises. A program that moves files tells the
// user of a full drive and ends itself; the move never does.
//
// Each of the two files of a copy is buffered with a 5120-byte buffer of its own.
Outcome tryMoveFile(std::string_view source, std::string_view target);

// Whether the failure of tryMoveFile was a write that failed during a copy between drives.
bool targetDriveFull(const Outcome& moved);

// The same move with the result of 1 when the file was moved and 0 when it was not.
int moveFile(std::string_view source, std::string_view target);

}  // namespace zumgrade
