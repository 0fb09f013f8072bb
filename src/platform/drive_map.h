// Drive letters on a host that has none.
//
// Paths are written with a drive letter and backslashes ("C:\DIR\FILE"). Each drive letter that
// exists names a directory of the host, its root; by default only drive C exists, rooted at "/".
// The current drive is always C, and the process's working directory is its current directory.
// A drive other than C has no current directory of its own: its root stands in for one.
//
// Host paths are formed like this (backslashes become slashes everywhere):
//   "X:\rest"  the root of drive X, then "rest"
//   "X:rest"   on drive C: "rest" relative to the working directory; on another drive: its root,
//              then "rest"
//   "\rest"    the root of drive C, then "rest"
//   "rest"     relative to the working directory
// The letter may be given in either case. A path on a drive that does not exist has no host path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zumgrade {

// Makes drive `letter` (A to Z, either case) name the host directory `root`, an absolute path.
// Replaces an earlier root of that letter. Returns false, changing nothing, for a letter outside
// A to Z or a root that does not start with "/".
bool mapDrive(char letter, std::string_view root);

// Makes drive `letter` cease to exist. Paths on it then have no host path.
void unmapDrive(char letter);

// The host directory of drive `letter` (either case), or nothing when the drive does not exist.
std::optional<std::string> driveRoot(char letter);

// The number of the current drive: 1 for A, 2 for B, 3 for C. Always 3.
int currentDriveNumber();

// The host path of `path`, by the rules above; nothing when its drive does not exist. An empty
// result (the path "C:") is given as ".".
std::optional<std::string> hostPath(std::string_view path);

// The current directory of drive number `drive` (1 for A) in the form "C:\DIR\SUB", or "C:\" at the
// root. Nothing when the drive does not exist, or, for drive C, when the working directory cannot
// be read or does not lie under the drive's root.
std::optional<std::string> currentDirectoryOf(int drive);

}  // namespace zumgrade
