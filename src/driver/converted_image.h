// The bytes of the new file that the run makes of an old file, made in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/file_type.h"
#include "platform/data_file.h"

namespace zumgrade {

// Converts the old file of `kind` open as `old` (at its start) as the run does, and returns the
// bytes the run writes for it. Converting the configuration fills globalConfig, which the node
// conversion then takes its defaults from, as in the run. Nothing when the run would write no
// file from it: a configuration of another version, a read error, too little memory.
std::optional<std::vector<std::uint8_t>> convertInMemory(FileKind kind, const InputFile& old);

// True when the regular file `newFile` holds exactly the bytes that the run makes of the old file
// `keptFile` of `kind` (both found without regard to case). For the nodes, the configuration
// must have been converted before, as above.
bool isConversionOf(const std::string& newFile, const std::string& keptFile, FileKind kind);

}  // namespace zumgrade
