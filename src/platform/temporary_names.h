// Named temporary files of our own, and the clean-up of ones that a killed run left behind.
//
// A new file is written into a temporary file in its directory. Where the file system offers
// unnamed temporary files no name is needed; elsewhere the temporary is named
// ".zumgrade-<final name>-XXXXXX", six letters or digits at the end. Every run holds the directory
// lock while it writes, so a run that holds the lock knows that no live run owns any such file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/outcome.h"

namespace zumgrade {

// A fresh name of our pattern for a temporary of `finalName`, in the same directory; the last six
// characters are random, and the caller creates the file exclusively (O_EXCL).
std::string temporaryNameFor(std::string_view finalName);

// True when `entryName` (a name within a directory, no slash) follows our temporary pattern.
bool isTemporaryName(std::string_view entryName);

// The entries of `directory` that follow the pattern, as paths (sorted). Empty when the directory
// cannot be read.
std::vector<std::string> findTemporaries(const std::string& directory = ".");

// Removes every temporary of ours in `directory`, only to be called while holding its lock.
// `removed` receives the paths removed; the outcome is the first failure to remove one.
Outcome removeTemporaries(const std::string& directory, std::vector<std::string>* removed);

}  // namespace zumgrade
