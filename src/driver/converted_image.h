// Whether a file holds exactly what the run makes of an old file: the conversion is made again and
// compared with the file as it is written out, a block at a time, so that neither is held whole.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "config/config_record.h"
#include "format/file_type.h"
#include "platform/data_file.h"
#include "platform/outcome.h"

namespace zumgrade {

// The configuration record the run converts from the old configuration open as `old` (at its
// start), which the nodes take their flavour letter from (see configuredFlavour). Of another
// version, the record holds only the version numbers.
ConfigRecord convertedConfig(const InputFile& old);

// What comparing a file with the conversion of an old file found.
struct ConversionComparison {
    bool same = false;   // the file holds exactly the bytes the run writes
    Outcome converting;  // a failure to read the old file, or too little memory for its conversion
    std::string convertingWhat;  // the file that `converting` failed on, when not the old one
    Outcome reading;     // a failure to read the file compared
};

// The file compared, asked for when the comparison first needs its bytes: so a comparison begun
// before the file is at hand converts up to its first bytes and waits there. Null when no file
// comes: then no file is the same.
using StandingFile = std::function<const InputFile*()>;

// Converts the old file of `kind` open as `old` (at its start) as the run does, and compares the
// bytes the run would write with those of `standing` (at its start). New node records take the
// flavour letter `flavour`: in the run, that of the configuration converted before them. A
// configuration of another version has no conversion: no file is the same.
ConversionComparison compareWithConversion(FileKind kind, const InputFile& old, const StandingFile& standing,
                                           std::uint8_t flavour);
ConversionComparison compareWithConversion(FileKind kind, const InputFile& old, const InputFile& standing,
                                           std::uint8_t flavour);

// Downgrades the 1.22P file of `kind` open as `current` (at its start) as the downgrade does, with
// the kept 1.10 file `kept110` (at its start; null when none stands), and compares the bytes the
// downgrade would write with those of `standing` (at its start). `flavour` is that of the 1.22P
// configuration (flavourOfCurrentConfig). A configuration of another version has no downgrade:
// no file is the same.
ConversionComparison compareWithDowngrade(FileKind kind, const InputFile& current, const InputFile* kept110,
                                          const StandingFile& standing, std::uint8_t flavour);

// The flavour letter that the run gives new node records when it converts the old configuration
// `keptConfig` (found without regard to case); 0 when it cannot be read.
std::uint8_t flavourOfConversion(const std::string& keptConfig);

// True when the regular file `newFile` holds exactly the bytes that the run makes of the old file
// `keptFile` of `kind` (both found without regard to case), its new node records taking the
// flavour letter `flavour`.
bool isConversionOf(const std::string& newFile, const std::string& keptFile, FileKind kind, std::uint8_t flavour);

}  // namespace zumgrade
