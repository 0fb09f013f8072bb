// Renaming that never replaces an existing file.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_attributes.h"
#include "platform/outcome.h"

namespace zumgrade {

// Moves the file named exactly `from` to the exact name `to`, unless something stands under `to`.
// Where the kernel or the file system refuses the atomic no-replace rename, a hard link does the
// same job (it fails when the target exists), synced to disk before the old name is removed;
// where there are no hard links either, we check and then rename. On failure both names are as
// they were.
Outcome moveWithoutReplacing(const std::string& from, const std::string& to);

// Which file the name `path` itself stands for (a symlink is not followed).
Outcome identityOf(const std::string& path, FileIdentity& identity);

// Whether the names `a` and `b` stand for one file, as a link-then-unlink rename that was cut
// short between its two steps leaves them. `same` is false when that could not be told.
Outcome oneFile(const std::string& a, const std::string& b, bool& same);

// Renames the file that `from` names (found without regard to case) to `to` (created as given).
// Fails, leaving both names as they were, when no file or two case variants match `from` (ENOENT,
// EEXIST), when any case variant of `to` exists (EEXIST), or when the system refuses. On success
// `*actualFrom`, when given, receives the name the source had on disk, so that an undo can restore
// it exactly.
Outcome renameNoReplace(std::string_view from, std::string_view to, std::string* actualFrom = nullptr);

// As renameNoReplace, but refuses, before anything is opened or moved, a source that is not a
// regular file once symlinks are followed (a directory, a FIFO, a socket, a device).
Outcome renameRegularFile(std::string_view from, std::string_view to, std::string* actualFrom = nullptr);

}  // namespace zumgrade
