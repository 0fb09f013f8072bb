// Case-blind file names on a file system that distinguishes case.
//
// The data files are named in upper case by the renames and in lower case by the loaders and
// writers; both must reach the same file. We emulate a case-insensitive, case-preserving file
// system: an existing file is found whatever the case of its name, and a new file is created under
// the name as given. Letters are compared as ASCII only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii_case.h"  // equalIgnoringCase
#include "platform/outcome.h"

namespace zumgrade {

enum class NameLookup {
    notFound,   // no entry of the directory matches; `name` is the name as given
    found,      // exactly one entry matches; `name` is that entry's path as it stands on disk
    ambiguous,  // two or more entries differ only in case; none may be picked silently
};

struct ResolvedName {
    NameLookup lookup = NameLookup::notFound;
    std::string name;
    Outcome listing;  // notFound: why the directory could not be read, if that was why
};

// Looks up the last component of `path` in its directory (the current directory when the path has
// no slash) without regard to ASCII case. A failure to read the directory counts as not found,
// with its reason in `listing`.
ResolvedName resolveCaseBlind(std::string_view path);

// The paths of every entry of the directory whose name matches the last component of `path`
// without regard to ASCII case, sorted; two or more make the name ambiguous. Empty when none
// matches or the directory cannot be read whole; `listing`, when given, then receives the
// reason the directory could not be opened or read (success otherwise), so that a failure is
// never taken for "no such name".
std::vector<std::string> caseVariants(std::string_view path, Outcome* listing = nullptr);

}  // namespace zumgrade
