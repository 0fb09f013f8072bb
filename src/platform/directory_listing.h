// The names in a directory, read whole through the file-system door, with the reason when they
// could not be: a listing that failed part-way is never taken for a directory without the name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/outcome.h"

namespace zumgrade {

struct DirectoryListing {
    Outcome outcome;                 // success, or why the directory could not be read whole
    std::vector<std::string> names;  // every entry but . and .., sorted
};

DirectoryListing listDirectory(const std::string& directory = ".");

// The names among `names` that equal `name` but for ASCII case, sorted.
std::vector<std::string> namesMatching(const std::vector<std::string>& names, std::string_view name);

}  // namespace zumgrade
