// Named temporary files of our own, and the clean-up of ones that a killed run left behind.
//
// A new file is written into a temporary file in its directory. Where the file system offers
// unnamed temporary files no name is needed; elsewhere the temporary is named
// ".zumgrade-<final name>-XXXXXX", six letters or digits at the end. Every run holds the directory
// lock while it writes, so a run that holds the lock knows that no live run owns any such file.
// Only names of exactly that pattern, for the final names of the files the program writes, and
// only regular files, are taken for ours: nothing else is ever removed.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/outcome.h"

namespace zumgrade {

// The files the program writes through a temporary: the three data files, in any case.
inline constexpr std::array<std::string_view, 3> writtenFileNames{"ZUMEK.CFG", "ZUMEK.ARE", "ZUMEK.NOD"};

// A fresh name of our pattern for a temporary of `finalName`, in the same directory; the last six
// characters are random, and the caller creates the file exclusively (O_EXCL).
std::string temporaryNameFor(std::string_view finalName);

// True when `entryName` (a name within a directory, no slash) is of our temporary pattern for one
// of `finalNames` (compared without regard to ASCII case): the prefix, the final name, a dash,
// six letters or digits.
bool isTemporaryName(std::string_view entryName, std::span<const std::string_view> finalNames = writtenFileNames);

// The regular files (symlinks not followed) of `directory` whose names follow the pattern, as
// paths (sorted). Empty when the directory cannot be read whole; `listing`, when given, receives
// the reason, or why an entry of the pattern could not be looked at (success otherwise).
std::vector<std::string> findTemporaries(const std::string& directory = ".", Outcome* listing = nullptr);

// Removes every temporary of ours in `directory`, only to be called while holding its lock.
// `removed` receives the paths removed; the outcome is the failure to read the directory, or the
// first failure to remove one.
Outcome removeTemporaries(const std::string& directory, std::vector<std::string>* removed);

}  // namespace zumgrade
