// Every entry of a directory with its bytes, and data sets placed in one, for the tests that run
// the program with options.
#pragma once

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "sample_data/old_data_set.h"
#include "support/scratch_dir.h"

namespace zumgrade::test {

// Name to bytes; anything but a regular file (a directory, a FIFO) shows as an empty entry.
using DirectoryState = std::map<std::string, std::vector<std::uint8_t>>;

inline DirectoryState directoryState(const std::string& dir = ".")
{
    DirectoryState state;
    for (const std::string& name : directoryEntries(dir)) {
        const std::string path = dir == "." ? name : dir + "/" + name;
        struct stat info{};
        state[name] = lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? readFileBytes(path) : std::vector<std::uint8_t>{};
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
