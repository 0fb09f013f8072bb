// Removing a name from a directory and making a directory's changes durable, through the
// file-system door, with the system's reason on failure.
#pragma once

#include <string>

#include "platform/outcome.h"

namespace zumgrade {

// Removes the name `path` (a file, not a directory).
Outcome removeFile(const std::string& path);

// Syncs the directory `path` to disk, so that the renames and removals made in it last.
Outcome syncDirectory(const std::string& path);

}  // namespace zumgrade
