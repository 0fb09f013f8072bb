// The records of a data file as the conversion leaves them: read by the program's own readers
// (for an old file, its conversion), then told to a DumpSink in the current layout, in list order,
// at the offsets that the current file written from them would give them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "inspect/dump_sink.h"
#include "format/file_type.h"
#include "inspect/file_walker.h"

namespace zumgrade {

// Walks `in` (a regular file, open for binary reading at its start) first as it stands, to find
// its damage, then reads it with the program's reader and tells the sink what that made of it.
// The damage found comes after the records. The configuration readers fill globalConfig. New
// records of an old node file take `nodeFlavour` as their flavour letter, unset: globalConfig's.
WalkResult walkCanonical(std::FILE* in, FileType type, std::optional<std::uint8_t> nodeFlavour, DumpSink& sink,
                         std::string& error);

}  // namespace zumgrade
