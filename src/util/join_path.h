// Joining a directory and a file name with a backslash.
#pragma once

#include <string>
#include <string_view>

namespace zumgrade {

// The directory, a backslash unless the directory already ends in one, and the name. An empty
// directory gives the name alone (a name in the current directory), not a name at the root.
std::string joinPath(std::string_view directory, std::string_view name);

}  // namespace zumgrade
