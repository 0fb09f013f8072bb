// Every entry of a directory with its bytes, and data sets placed in one, for the tests that run
// the program with options.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "sample_data/old_data_set.h"
#include "support/scratch_dir.h"

namespace zumgrade::test {

// Name to bytes; a directory or FIFO shows as an empty entry.
using DirectoryState = std::map<std::string, std::vector<std::uint8_t>>;

inline DirectoryState directoryState(const std::string& dir = ".")
{
    DirectoryState state;
    for (const std::string& name : directoryEntries(dir)) {
        state[name] = readFileBytes(dir == "." ? name : dir + "/" + name);
    }
    return state;
}

inline sample::OldDataSet placeSampleFiles(const sample::SampleSize& size = {41, 12, 12, 4})
{
    const sample::OldDataSet set = sample::makeSampleDataSet(size);
    writeFileBytes("ZUMEK.CFG", sample::oldConfigFile(set.config));
    writeFileBytes("ZUMEK.ARE", sample::oldAreaFile(set.areas));
    writeFileBytes("ZUMEK.NOD", sample::oldNodeFile(set.nodes));
    return set;
}

}  // namespace zumgrade::test
