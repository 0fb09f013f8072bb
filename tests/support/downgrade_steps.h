// The steps of a downgrade, one at a time, for the tests of what a restore makes of each state a
// downgrade leaves: the three current files renamed to their .C22/.A22/.N22 names, then the 1.10
// file that the engine makes of each written under the name its current file had.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "downgrade/downgraded_file.h"
#include "format/data_files.h"
#include "platform/data_file.h"
#include "support/scratch_dir.h"

namespace zumgrade::test {

// The 1.10 file that the downgrade makes of the current file `name` of `kind`, with the kept
// 1.10 file of the kind as it stands here (if it does) and the flavour of the current
// configuration `config`.
inline std::vector<std::uint8_t> downgradedBytes(FileKind kind, const std::string& name, const std::string& config)
{
    const InputFile current = openForReading(name);
    EXPECT_TRUE(current) << name;
    const InputFile kept = openForReading(dataFile(kind).keptName);
    const InputFile configFile = openForReading(config);
    const std::uint8_t flavour = configFile ? flavourOfCurrentConfig(configFile) : 0;
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    const DowngradeOutcome made = downgradeFile(kind, current, kept ? &kept : nullptr, flavour, out, [](const FieldLoss&) {});
    std::fclose(out);
    EXPECT_TRUE(made.read) << made.read.reason();
    EXPECT_TRUE(made.written);
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

// Takes the first `steps` of the downgrade's six steps in the current directory, which holds
// the current files under their upper-case names: the three renames, then the three 1.10 files.
// All six: a downgraded directory.
inline void downgradeSteps(int steps = 6)
{
    std::vector<std::vector<std::uint8_t>> made;
    for (const DataFile& file : dataFiles) {
        made.push_back(downgradedBytes(file.kind, std::string(file.name), std::string(dataFiles[0].name)));
    }
    for (int step = 0; step < steps && step < 6; ++step) {
        const DataFile& file = dataFiles[static_cast<std::size_t>(step % 3)];
        if (step < 3) {
            ASSERT_EQ(std::rename(std::string(file.name).c_str(), std::string(file.downgradeKeptName).c_str()), 0);
        } else {
            writeFileBytes(std::string(file.name), made[static_cast<std::size_t>(step - 3)]);
        }
    }
}

}  // namespace zumgrade::test
