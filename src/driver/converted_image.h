// The bytes of the new file that the run makes of an old file, made in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/config_record.h"
#include "format/file_type.h"
#include "platform/data_file.h"

namespace zumgrade {

// A file's whole content.
using FileBytes = std::vector<std::uint8_t>;

// What the run makes of an old configuration file: the record, which the nodes take their flavour
// letter from, and the bytes of the new file. No bytes when the run would write no file from it:
// a configuration of another version (the record then holds only the version numbers), a read
// error, too little memory.
struct ConvertedConfig {
    ConfigRecord record;
    std::optional<FileBytes> bytes;
};

// Converts the old configuration open as `old` (at its start) as the run does.
ConvertedConfig convertConfigInMemory(const InputFile& old);

// Converts the old file of `kind` open as `old` (at its start) as the run does, and returns the
// bytes the run writes for it. New node records take the flavour letter `flavour`: in the run,
// that of the configuration converted before them (see configuredFlavour). Nothing when the run
// would write no file from it: a configuration of another version, a read error, too little
// memory.
std::optional<FileBytes> convertInMemory(FileKind kind, const InputFile& old, std::uint8_t flavour);

// The flavour letter that the run gives new node records when it converts the old configuration
// `keptConfig` (found without regard to case); 0 when it cannot be read.
std::uint8_t flavourOfConversion(const std::string& keptConfig);

// True when the regular file `newFile` holds exactly the bytes that the run makes of the old file
// `keptFile` of `kind` (both found without regard to case), its new node records taking the
// flavour letter `flavour`.
bool isConversionOf(const std::string& newFile, const std::string& keptFile, FileKind kind, std::uint8_t flavour);

}  // namespace zumgrade
