/*
 * Makes names for temporary files and recognises them again, so that leftovers can be found and
 * removed. Making a name and matching one share the same prefix, alphabet and random length, so a
 * change to one of these also changes which leftovers are recognised. Removal takes its paths from
 * the search, which filters directory entries first by name and then by file type.
 */
#include "platform/temporary_names.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <random>

#include "platform/case_blind_names.h"
#include "platform/directory_handle.h"
#include "platform/file_system.h"
#include "platform/path_parts.h"

namespace zumgrade {
namespace {

constexpr std::string_view prefix = ".zumgrade-";
constexpr std::size_t randomLength = 6;
constexpr std::string_view randomAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool isAlphanumeric(char c)
{
    return randomAlphabet.find(c) != std::string_view::npos;
}

}  // namespace

std::string temporaryNameFor(std::string_view finalName)
{
    // Seeded once, at the first call; later calls go on in the same sequence, so that repeated
    // calls for one final name draw fresh endings.
    static std::minstd_rand generator(std::random_device{}());
    const PathParts parts = splitPath(finalName);
    std::string name = std::string(parts.directory) + std::string(prefix) + std::string(parts.name) + "-";
    std::uniform_int_distribution<std::size_t> pick(0, randomAlphabet.size() - 1);
    for (std::size_t i = 0; i < randomLength; ++i) {
        name += randomAlphabet[pick(generator)];
    }
    return name;
}

bool isTemporaryName(std::string_view entryName, std::span<const std::string_view> finalNames)
{
    // The shortest length let through is 17 (prefix 10, dash 1, ending 6), which keeps the
    // subtractions below from wrapping around.
    if (!entryName.starts_with(prefix) || entryName.size() < prefix.size() + 1 + randomLength) {
        return false;
    }
    // Cut from both ends, so the final name may itself hold dashes: ".zumgrade-ZUMEK.CFG-a1B2c3"
    // has 26 characters, which leaves 9 for "ZUMEK.CFG" and "-a1B2c3" as the tail.
    const std::string_view finalName = entryName.substr(prefix.size(), entryName.size() - prefix.size() - 1 - randomLength);
    const std::string_view tail = entryName.substr(entryName.size() - randomLength - 1);
    return tail[0] == '-' && std::all_of(tail.begin() + 1, tail.end(), isAlphanumeric)
           && std::any_of(finalNames.begin(), finalNames.end(),
                          [finalName](std::string_view name) { return equalIgnoringCase(finalName, name); });
}

std::vector<std::string> findTemporaries(const std::string& directory, Outcome* listing)
{
    std::vector<std::string> found;
    const std::string dirPart = directory == "." ? std::string() : directory + "/";
    Outcome looked;  // the first entry of our pattern that could not be looked at
    Outcome read = readEntries(directory.c_str(), [&](const dirent& entry) {
        if (!isTemporaryName(entry.d_name)) {
            return;
        }
        // Not followed: a symlink of that name is not a file of ours, whatever it points to.
        const std::string path = dirPart + entry.d_name;
        struct stat info;
        if (fs::lstat(path.c_str(), &info) != 0) {
            // ENOENT means that the entry went away after it was listed, which is no failure. Of
            // other errors the first is kept and the walk goes on.
            if (errno != ENOENT && looked.ok()) {
                looked = Outcome::failure(errno);
            }
        } else if (S_ISREG(info.st_mode)) {
            found.push_back(path);
        }
    });
    if (!read) {
        // A listing that broke off yields no names at all, while an entry that could not be looked
        // at costs just itself: the others are still returned, with the error in the outcome.
        found.clear();
    } else if (!looked) {
        read = looked;
    }
    if (listing != nullptr) {
        *listing = std::move(read);
    }
    std::sort(found.begin(), found.end());
    return found;
}

Outcome removeTemporaries(const std::string& directory, std::vector<std::string>* removed)
{
    Outcome result;
    // The search fills the outcome before the first pass, so a listing error takes precedence over
    // a later unlink error. A file that cannot be removed does not stop the rest.
    for (const std::string& path : findTemporaries(directory, &result)) {
        if (fs::unlink(path.c_str()) == 0) {
            if (removed != nullptr) {
                removed->push_back(path);
            }
        } else if (result.ok() && errno != ENOENT) {
            result = Outcome::failure(errno);
        }
    }
    return result;
}

}  // namespace zumgrade
