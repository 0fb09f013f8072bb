// Which layout a data file holds, told from its content: a configuration by its version numbers,
// a node database by the record size that fits its length and gives whole, plausible records. An
// area database cannot tell: its two layouts have records of one size, carried byte for byte.
// Where the content cannot tell, the result says so and why; it never guesses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "format/file_type.h"
#include "platform/outcome.h"

namespace zumgrade {

struct ContentLayout {
    FileKind kind = FileKind::config;
    std::optional<Layout> layout;     // none: the content cannot tell
    std::string why;                  // why it is that layout, or why the content cannot tell
    std::optional<int> versionMajor;  // a configuration's, as stored (when it holds them)
    std::optional<int> versionMinor;
};

// The most bytes from a file's start that identification looks at: whole records of both node
// layouts, 98 of the 286-byte records. It reads no further, whatever the file's size.
inline constexpr std::size_t identificationBytes = 2 * 14014;

// `head` is the file's first bytes (at most identificationBytes are looked at), `length` the
// file's whole length.
ContentLayout identifyConfig(std::span<const std::uint8_t> head);
ContentLayout identifyNodes(std::span<const std::uint8_t> head, std::uint64_t length);
ContentLayout identifyAreas();
ContentLayout identifyContent(FileKind kind, std::span<const std::uint8_t> head, std::uint64_t length);

// Reads the first bytes of `in`, open for binary reading at its start, and identifies them as a
// file of `kind` and of `length` bytes. Fails only when the read fails; the stream is then at an
// unknown place.
Outcome identifyStream(std::FILE* in, FileKind kind, std::uint64_t length, ContentLayout& identified);

// Opens the data file `name` (whatever the case of its name) and identifies it; the file is read
// no further than identification needs. Fails when it cannot be opened or read.
Outcome identifyDataFile(std::string_view name, FileKind kind, ContentLayout& identified);

}  // namespace zumgrade
