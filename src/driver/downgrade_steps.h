// The steps of the downgrade for one data file, shared by the downgrade and its check: find the
// current file and its kept 1.10 file, tell the current file's layout by its content, and write
// the 1.10 file that the downgrade makes of it, handing on each field that would be lost.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "downgrade/downgraded_file.h"
#include "format/data_files.h"
#include "platform/data_file.h"
#include "program/exit_status.h"

namespace zumgrade {

// Why the downgrade of a file cannot go on: its status, and the words for the run's error lines
// and for the check.
struct DowngradeStop {
    ExitStatus status = statusSuccess;  // 2 for the configuration, 4 for the area or node file
    std::string file;                   // the file named in the error line: ZUMEK.CFG, ZUMEK.N11
    std::string shortReason;            // the run's line under it: "Not of the 1.22P layout"
    std::string reason;                 // the whole reason, for standard error and the check
};

// A current file open for its downgrade, with its kept file when that stands.
struct DowngradeSource {
    FileKind kind = FileKind::config;
    std::string nameOnDisk;      // the current file's exact name: the 1.10 file is put under it
    InputFile current;
    std::optional<InputFile> kept;
    std::optional<DowngradeStop> stop;  // set when the file cannot be downgraded
};

// Opens the current data file of `kind` and, when it stands, its kept 1.10 file, after telling
// the current file's layout by its content where it tells (a configuration by its version
// numbers, which must be those of the 1.22P layout; a node file by its records; an area file
// is taken to be of its configuration's layout).
DowngradeSource openForDowngrade(FileKind kind);

// Writes the 1.10 file of `source` to `out` through downgradeFile, with `flavour` for the node
// file's round trip; each field that would be lost goes to `lost`. A failure to read sets
// `source.stop`; whether every byte reached `out` is in the outcome's `written`.
DowngradeOutcome writeDowngrade(DowngradeSource& source, std::uint8_t flavour, std::FILE* out, const LossSink& lost,
                                const std::function<void()>& afterBlock = {});

// The flavour letter the node file's downgrade wants: that of the current configuration.
std::uint8_t currentConfigFlavour();

// A lost field as a line shows it: "ZUMEK.NOD 2:5/1@fidonet text30 "Sysop"".
std::string lossText(const FieldLoss& loss);

// A stream that takes every byte and keeps none, for a downgrade that is only looked at.
FilePtr openDiscardingStream();

}  // namespace zumgrade
