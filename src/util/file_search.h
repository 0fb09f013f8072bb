// Directory search, one entry at a time, into a record of the caller's.
//
// Patterns, attribute bits and result codes are those of platform/directory_search.h: 0 when an
// entry was found, 2 when the first search finds nothing, 3 when the directory cannot be read,
// 18 when a search has no further entry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zumgrade {

// Room for any name of the host (at most 255 bytes) and its NUL.
inline constexpr std::size_t fileFindNameSize = 256;

// findNextFile keeps at most this many bytes of a name, followed by its NUL.
inline constexpr std::size_t findNextNameLimit = 200;

// The state and the latest result of one search.
struct FileFindRecord {
    std::int32_t handle = -1;     // the search's handle; -1 before a search starts
    std::uint32_t count = 0;      // entries asked for (1) before a call, entries found after it
    std::uint8_t attributes = 0;  // low byte of the entry's attribute word
    std::uint16_t time = 0;       // time of last write: two-second units, minutes, hours
    std::uint16_t date = 0;       // date of last write: day, month, years since 1980
    std::uint32_t size = 0;       // size in bytes
    std::array<char, fileFindNameSize> name{};  // NUL-terminated
};

// Starts a search for entries that match `pattern` and the attribute mask `attributes`, and fills
// the record with the first one. On failure the search is already closed; do not call findClose.
int findFirstFile(std::string_view pattern, FileFindRecord& record, std::uint16_t attributes);

// Fills the record with the next entry of its search. On failure (18 at the end) the search is
// already closed; do not call findClose.
int findNextFile(FileFindRecord& record);

// Closes the record's search: 0, or 6 when no open search has the record's handle.
int findClose(FileFindRecord& record);

}  // namespace zumgrade
