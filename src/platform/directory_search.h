// Directory search by name pattern, one entry at a time.
//
// A pattern is a path whose last component may hold "*" (any run of characters, none included)
// and "?" (exactly one character); names are matched without regard to ASCII case. A pattern that
// ends in ".*" also matches a name without any dot, so "*.*" matches every name. The directory part
// of the pattern goes through the drive map (platform/drive_map.h); no directory part means the
// working directory. The entries "." and ".." are never found.
//
// Attribute word of an entry, from what the host knows of it:
//   0x01 read-only  the owner has no write permission
//   0x02 hidden     the name starts with a dot
//   0x04 system     neither a regular file nor a directory (a pipe, socket, device or a symbolic
//                   link that leads nowhere)
//   0x10 directory  a directory
// Archive (0x20) is never set: the host keeps no record of backups. A normal or read-only entry
// is always found; an entry that is hidden, system or a directory only when the search's
// attribute mask holds each of those bits that the entry has.
//
// Searches live until closed, each under a handle of its own; one thread uses them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zumgrade {

// Result codes of the search calls.
inline constexpr int searchOk = 0;
inline constexpr int searchFileNotFound = 2;   // the directory holds no matching entry
inline constexpr int searchPathNotFound = 3;   // the directory cannot be read, or its drive does not exist
inline constexpr int searchInvalidHandle = 6;  // no open search has this handle
inline constexpr int searchNoMoreFiles = 18;   // the search has found all its entries

inline constexpr std::uint16_t attributeReadOnly = 0x01;
inline constexpr std::uint16_t attributeHidden = 0x02;
inline constexpr std::uint16_t attributeSystem = 0x04;
inline constexpr std::uint16_t attributeDirectory = 0x10;

// One entry found. Date and time are those of the last write, in local time (a date before 1980 is
// given as 1980-01-01 00:00:00, one after 2107 as 2107-12-31 23:59:58); a size above 0xFFFFFFFF is
// given as 0xFFFFFFFF.
struct FoundEntry {
    std::uint16_t attributes = 0;
    std::uint16_t lastWriteDate = 0;  // day in bits 0-4, month in bits 5-8, years since 1980 in bits 9-15
    std::uint16_t lastWriteTime = 0;  // two-second units in bits 0-4, minutes in bits 5-10, hours in 11-15
    std::uint32_t size = 0;
    std::string name;
};

// Starts a search and finds its first entry. On success (searchOk) `handle` names the new search
// and `entry` holds the entry. On failure no search stays open and `handle` is -1.
int searchFirst(std::string_view pattern, std::uint16_t attributeMask, std::int32_t& handle, FoundEntry& entry);

// Finds the next entry of an open search. The search stays open whatever the result.
int searchNext(std::int32_t handle, FoundEntry& entry);

// Closes a search: searchOk, or searchInvalidHandle when no open search has this handle.
int searchClose(std::int32_t handle);

}  // namespace zumgrade
