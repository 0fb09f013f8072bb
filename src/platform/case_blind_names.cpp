/*
 * Matches the last component of a path against the entries of its directory without regard to
 * ASCII case. Both functions scan the directory anew when called and keep nothing between calls;
 * the directory part is used as spelled. One settles on a single name, the other returns all the
 * matches.
 */
#include "case_blind_names.h"

#include <algorithm>

#include "platform/ascii_case.h"
#include "platform/directory_handle.h"
#include "platform/file_system.h"
#include "platform/path_parts.h"

namespace zumgrade {

ResolvedName resolveCaseBlind(std::string_view path)
{
    const PathParts parts = splitPath(path);
    const std::string dirPart(parts.directory);
    const std::string_view base = parts.name;

    ResolvedName result{NameLookup::notFound, std::string(path), {}};
    if (base.empty() || base == "." || base == "..") {
        return result;
    }

    std::vector<std::string> matches;
    result.listing = readEntries(dirPart.empty() ? "." : dirPart.c_str(), [&](const dirent& entry) {
        if (equalIgnoringCase(entry.d_name, base)) {
            // No slash is added here, so dirPart must end with its own.
            matches.push_back(dirPart + entry.d_name);
        }
    });
    // Matches from a listing that broke off are dropped: a second spelling may have gone unseen.
    if (!result.listing || matches.empty()) {
        return result;
    }
    // An exact spelling gets no preference: with a.dat and A.DAT both present, asking for a.dat is
    // ambiguous.
    if (matches.size() > 1) {
        return {NameLookup::ambiguous, std::string(path), {}};
    }
    return {NameLookup::found, std::move(matches.front()), {}};
}

std::vector<std::string> caseVariants(std::string_view path, Outcome* listing)
{
    const PathParts parts = splitPath(path);
    const std::string dirPart(parts.directory);
    const std::string_view base = parts.name;
    std::vector<std::string> variants;
    Outcome read = readEntries(dirPart.empty() ? "." : dirPart.c_str(), [&](const dirent& entry) {
        if (!base.empty() && base != "." && base != ".." && equalIgnoringCase(entry.d_name, base)) {
            variants.push_back(dirPart + entry.d_name);
        }
    });
    if (!read) {
        variants.clear();
    }
    if (listing != nullptr) {
        *listing = std::move(read);
    }
    // Byte order puts A.DAT before a.dat.
    std::sort(variants.begin(), variants.end());
    return variants;
}

}  // namespace zumgrade
