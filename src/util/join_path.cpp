/*
 * Joins by plain concatenation; the emptiness test also guards back(), undefined on an empty
 * string.
 */
#include "util/join_path.h"

namespace zumgrade {

std::string joinPath(std::string_view directory, std::string_view name)
{
    std::string path(directory);
    if (!path.empty() && path.back() != '\\') {
        path += '\\';
    }
    path += name;
    return path;
}

}  // namespace zumgrade
