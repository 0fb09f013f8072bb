/*
 * Reads a directory's names into a sorted vector, and picks from such a vector the names that
 * equal a given one when ASCII case is ignored.
 */
#include "platform/directory_listing.h"

#include <algorithm>
#include <cerrno>

#include "platform/case_blind_names.h"
#include "platform/directory_handle.h"
#include "platform/file_system.h"

namespace zumgrade {

DirectoryListing listDirectory(const std::string& directory)
{
    DirectoryListing listing;
    const DirectoryHandle dir = openDirectory(directory.c_str());
    if (!dir) {
        listing.outcome = Outcome::failure(errno);
        return listing;
    }
    while (const dirent* entry = fs::readDirectory(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            listing.names.emplace_back(name);
        }
    }
    // The loop stops on null both at the end and on failure. fs::readDirectory zeroes errno before
    // each readdir, so a nonzero value here means a failure. Names read before it stay in the
    // listing.
    if (errno != 0) {
        listing.outcome = Outcome::failure(errno);
    }
    std::sort(listing.names.begin(), listing.names.end());
    return listing;
}

std::vector<std::string> namesMatching(const std::vector<std::string>& names, std::string_view name)
{
    std::vector<std::string> matching;
    std::copy_if(names.begin(), names.end(), std::back_inserter(matching),
                 [name](const std::string& candidate) { return equalIgnoringCase(candidate, name); });
    std::sort(matching.begin(), matching.end());
    return matching;
}

}  // namespace zumgrade
