// The records of a data file as the conversion leaves them: read by the program's own readers
// (for an old file, its conversion), then told to a DumpSink in the current layout, in list order,
// at the offsets that the current file written from them would give them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "format/dump_sink.h"
#include "format/file_type.h"
#include "format/file_walker.h"
#include "platform/data_file.h"

namespace zumgrade {

// Walks `in` (a regular file, open for binary reading at its start) first as it stands, to find
// its damage, then reads it with the program's reader and tells the sink what that made of it.
// `error` tells why a configuration of another version is not shown; a read that failed leaves it
// empty (see WalkResult).
// The damage found comes after the records. The configuration readers fill globalConfig. New
// records of an old node file take `nodeFlavour` as their flavour letter.
WalkResult walkCanonical(std::FILE* in, FileType type, std::uint8_t nodeFlavour, DumpSink& sink,
                         std::string& error);

// The same in the other direction: what the downgrade writes for the 1.22P file of `kind` open
// as `current`, with the kept 1.10 file `kept110` (null when none stands) and the flavour letter
// `flavour` of the 1.22P configuration, walked as a file of the 1.10 layout, then the damage of
// the 1.22P file as `in` (the same file, open at its start) shows it. The downgraded file is
// written to a temporary file first, which is gone once the walk is done.
WalkResult walkDowngraded(std::FILE* in, FileKind kind, const InputFile& current, const InputFile* kept110,
                          std::uint8_t flavour, DumpSink& sink, std::string& error);

}  // namespace zumgrade
