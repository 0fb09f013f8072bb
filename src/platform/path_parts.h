// A host path ("dir/sub/name") as its directory part and its last component.
#pragma once

#include <string_view>

namespace zumgrade {

struct PathParts {
    std::string_view directory;  // up to and with the last "/"; empty for a bare name
    std::string_view name;       // what follows the last "/"; the whole path for a bare name
};

constexpr PathParts splitPath(std::string_view path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return {{}, path};
    }
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

}  // namespace zumgrade
