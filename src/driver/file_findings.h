// What a data file holds, as the pre-flight check reports it: its counts, what the conversion
// drops, and its damage, found by walking the file record by record.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "inspect/file_type.h"

namespace zumgrade {

// Things of one kind: how many, and the first few of them in text form.
struct Listing {
    static constexpr std::size_t mostListed = 20;

    std::uint64_t total = 0;
    std::vector<std::string> listed;  // at most mostListed

    void add(std::string text);
};

struct FileFindings {
    bool walked = false;            // false: see `error`
    std::string error;              // a read error, or a configuration of another version
    std::uint64_t records = 0;      // areas or nodes (a configuration has one)
    std::uint64_t items = 0;        // items of the configuration's chain
    std::uint64_t listEntries = 0;  // the configuration's addresses, or the links of all areas
    Listing repeatedRecords;        // areas by tag, nodes by address
    Listing repeatedEntries;        // the configuration's addresses; links as "TAG address"
    Listing damage;                 // "at offset N: what"
    std::uint64_t trailingBytes = 0;
};

// Walks `in`, open for binary reading at its start, as a file of `type`.
FileFindings findInFile(std::FILE* in, FileType type);

}  // namespace zumgrade
