/*
 * Runs wildcard searches over host directories, one entry per call. searchFirst splits the
 * pattern, maps its directory part to the host, opens a stream and, once a first entry matches,
 * moves the Search into a process-wide table under a new handle. searchNext reads on from where
 * that stream stood, and searchClose erases the Search, which closes the stream. Both finders go
 * through findMatch, which tests the name before it spends a stat on the entry.
 */
#include "platform/directory_search.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <limits>
#include <map>
#include <optional>

#include "platform/ascii_case.h"
#include "platform/directory_handle.h"
#include "platform/drive_map.h"

namespace zumgrade {
namespace {

struct Search {
    DirectoryHandle dir;
    std::string namePattern;
    std::uint16_t attributeMask = 0;
};

std::map<std::int32_t, Search>& openSearches()
{
    static std::map<std::int32_t, Search> searches;
    return searches;
}

// Counts up from 1, wraps back to 1 after the largest value and skips handles still open. A handle
// is therefore never negative, which leaves -1 free to mean no search.
std::int32_t newHandle()
{
    static std::int32_t last = 0;
    do {
        last = last == std::numeric_limits<std::int32_t>::max() ? 1 : last + 1;
    } while (openSearches().contains(last));
    return last;
}

// "*" and "?" matching, ASCII case ignored. On a mismatch after a "*", that star takes one more
// character and matching resumes, which settles every pattern in O(pattern * name) at worst.
bool matchesWildcards(std::string_view pattern, std::string_view name)
{
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starAt = std::string_view::npos;
    std::size_t starTook = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            starTook = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || asciiLower(pattern[p]) == asciiLower(name[n]))) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            // "a*bc" against "abbc": the star first takes nothing, "b" matches, then "c" meets the
            // second "b". The star now takes one character, and "bc" matches the rest.
            p = starAt + 1;
            n = ++starTook;
        } else {
            return false;
        }
    }
    // The name is used up, so only stars, which may match nothing, can be left in the pattern.
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

bool matchesPattern(std::string_view pattern, std::string_view name)
{
    if (matchesWildcards(pattern, name)) {
        return true;
    }
    // "READ*.*" finds "README" this way: the whole pattern needs a dot, so the name is tried again
    // against "READ*".
    return pattern.ends_with(".*") && name.find('.') == std::string_view::npos &&
           matchesWildcards(pattern.substr(0, pattern.size() - 2), name);
}

void packLastWrite(std::time_t when, FoundEntry& entry)
{
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr || local.tm_year + 1900 < 1980) {
        entry.lastWriteDate = (1 << 5) | 1;
        entry.lastWriteTime = 0;
        return;
    }
    if (local.tm_year + 1900 > 2107) {
        entry.lastWriteDate = (127 << 9) | (12 << 5) | 31;
        entry.lastWriteTime = (23 << 11) | (59 << 5) | 29;
        return;
    }
    // 2024-03-15 13:45:31 packs as 44, 3 and 15 into 0x586F, and as 13, 45 and 15 into 0x6DAF; the
    // odd second is lost.
    entry.lastWriteDate = static_cast<std::uint16_t>(((local.tm_year + 1900 - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    entry.lastWriteTime = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

// Fills `entry` from the directory entry `name`; false when it can no longer be looked at.
bool describe(DIR* dir, const char* name, FoundEntry& entry)
{
    struct stat info{};
    // The first call follows a symbolic link, so the entry is described by its target. When that
    // fails, the second looks at the link itself, so a link that leads nowhere is still found.
    if (fstatat(dirfd(dir), name, &info, 0) != 0 && fstatat(dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    std::uint16_t attributes = 0;
    if ((info.st_mode & S_IWUSR) == 0) {
        attributes |= attributeReadOnly;
    }
    if (name[0] == '.') {
        attributes |= attributeHidden;
    }
    if (S_ISDIR(info.st_mode)) {
        attributes |= attributeDirectory;
    } else if (!S_ISREG(info.st_mode)) {
        attributes |= attributeSystem;
    }
    entry.attributes = attributes;
    packLastWrite(info.st_mtime, entry);
    constexpr auto largest = std::numeric_limits<std::uint32_t>::max();
    entry.size = info.st_size > static_cast<off_t>(largest) ? largest : static_cast<std::uint32_t>(info.st_size);
    entry.name = name;
    return true;
}

// `entry` is filled before the attribute test, so after false it may hold data of an entry that
// was passed over.
bool findMatch(Search& search, FoundEntry& entry)
{
    constexpr std::uint16_t special = attributeHidden | attributeSystem | attributeDirectory;
    while (const dirent* found = readdir(search.dir.get())) {
        const std::string_view name = found->d_name;
        if (name == "." || name == ".." || !matchesPattern(search.namePattern, name)) {
            continue;
        }
        // With mask 0x10 a hidden directory (0x12) leaves 0x02 and is skipped. Read-only is not in
        // `special`, so it never bars an entry.
        if (describe(search.dir.get(), found->d_name, entry) && (entry.attributes & special & ~search.attributeMask) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

int searchFirst(std::string_view pattern, std::uint16_t attributeMask, std::int32_t& handle, FoundEntry& entry)
{
    handle = -1;
    // The directory part keeps its separator or colon, so that hostPath still sees the drive or
    // the root: "C:*.TXT" gives "C:" and "*.TXT".
    std::size_t nameStart = pattern.find_last_of("\\/");
    if (nameStart != std::string_view::npos) {
        ++nameStart;
    } else if (pattern.size() >= 2 && pattern[1] == ':') {
        nameStart = 2;
    } else {
        nameStart = 0;
    }
    const std::string_view directory = pattern.substr(0, nameStart);
    const auto hostDirectory = directory.empty() ? std::optional<std::string>(".") : hostPath(directory);
    if (!hostDirectory) {
        return searchPathNotFound;
    }

    Search search{openDirectory(hostDirectory->c_str()), std::string(pattern.substr(nameStart)), attributeMask};
    if (!search.dir) {
        return searchPathNotFound;
    }
    if (!findMatch(search, entry)) {
        return searchFileNotFound;
    }
    handle = newHandle();
    openSearches().emplace(handle, std::move(search));
    return searchOk;
}

int searchNext(std::int32_t handle, FoundEntry& entry)
{
    const auto it = openSearches().find(handle);
    if (it == openSearches().end()) {
        return searchInvalidHandle;
    }
    return findMatch(it->second, entry) ? searchOk : searchNoMoreFiles;
}

int searchClose(std::int32_t handle)
{
    return openSearches().erase(handle) == 1 ? searchOk : searchInvalidHandle;
}

}  // namespace zumgrade
