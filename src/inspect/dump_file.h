// Shows one data file in the chosen form.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "format/file_type.h"
#include "inspect/output_buffer.h"

namespace zumgrade {

enum class DumpForm { text, json, summary };

struct DumpOptions {
    DumpForm form = DumpForm::text;
    bool json = false;       // with DumpForm::summary: the counts as JSON
    bool canonical = false;  // the records as the conversion orders and converts them
    bool downgraded = false;  // a 1.22P file as the downgrade writes it, in the 1.10 layout
    // With `canonical`, for an old node file: the flavour letter that the conversion gives a new
    // node record, which a record cut short keeps (see flavourBeside).
    std::uint8_t nodeFlavour = 0;
};

// The flavour letter of new node records under the 1.10 configuration beside the old node file
// `path` (see configurationBeside), which the run converts before the nodes; none when there is
// no such configuration, or it cannot be read or is of another version.
std::optional<std::uint8_t> flavourBeside(const std::string& path);

// Exit statuses of the inspector: the file was whole, damaged (and shown), or not shown.
inline constexpr int dumpWhole = 0;
inline constexpr int dumpDamaged = 1;
inline constexpr int dumpFailed = 2;

// Shows the file open for binary reading at its start, named `name`, as a file of `type`.
// For dumpFailed, `error` tells why: a configuration of another version, or too little memory;
// it stays empty for a read that failed, whose reason the one who opened the file tells.
int dumpStream(std::FILE* in, std::string_view name, FileType type, const DumpOptions& options,
               OutputBuffer& out, std::string& error);

// Opens `path` (when no file has the name as given, the one whose name differs only in case) and
// shows it. Anything but a regular file, symlinks followed, is refused (dumpFailed) without
// waiting: the open never blocks, and what it opened is looked at before a byte is read. The
// downgraded form takes the kept 1.10 file of the kind beside the file (ZUMEK.N11 beside ZUMEK.N22
// or ZUMEK.NOD) where one stands, and the flavour letter of the 1.22P configuration beside it; a
// file shown in the 1.10 layout is refused.
int dumpFile(const std::string& path, FileType type, const DumpOptions& options, OutputBuffer& out,
             std::string& error);

}  // namespace zumgrade
