// Renaming that never replaces an existing file.
#pragma once

#include <string>
#include <string_view>

namespace zumgrade {

// Renames the file that `from` names (found without regard to case) to `to` (created as given).
// Fails, leaving both names as they were, when no file or two case variants match `from`, or when
// any case variant of `to` exists. On success `*actualFrom`, when given, receives the name the
// source had on disk, so that an undo can restore it exactly. Returns true on success; on failure
// errno tells why: ENOENT (no source), EEXIST (the target exists, or two sources differ only in
// case), EXDEV (the names lie on different file systems), or what else the system said.
bool renameNoReplace(std::string_view from, std::string_view to, std::string* actualFrom = nullptr);

}  // namespace zumgrade
