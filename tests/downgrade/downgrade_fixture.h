// The run's conversion and the downgrade of a file's bytes, in process, for the downgrade's tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "downgrade/downgrade_kinds.h"
#include "downgrade/downgraded_file.h"
#include "format/file_type.h"

namespace zumgrade::test {

using FileBytes = std::vector<std::uint8_t>;

// What the run writes for the old file `old` of `kind`, by the functions the run's writers use;
// new node records take the flavour letter `flavour`. Empty for a configuration that does not
// convert.
FileBytes upgradeBytes(FileKind kind, const FileBytes& old, std::uint8_t flavour = 'H');

struct Downgraded {
    DowngradeOutcome outcome;
    FileBytes bytes;                    // what went to the output stream
    std::vector<FieldLoss> losses;  // in the order they were handed over
    std::size_t blocks = 0;         // calls of afterBlock
};

// Downgrades `current`, with the kept old file `kept` when given. The files are written into the
// current directory (a ScratchDir of the test's) and opened as the run opens them.
Downgraded downgradeBytes(FileKind kind, const FileBytes& current, const FileBytes* kept, std::uint8_t flavour = 'H');

// The same for an area file, read in chunks of `chunking`'s size.
Downgraded downgradeAreaBytes(const FileBytes& current, const FileBytes* kept, const AreaChunking& chunking);

// The losses as "record|field" texts, for comparing sets of them.
std::vector<std::string> lossNames(const std::vector<FieldLoss>& losses);

// The losses as "record|field|value" texts.
std::vector<std::string> lossTexts(const std::vector<FieldLoss>& losses);

}  // namespace zumgrade::test
