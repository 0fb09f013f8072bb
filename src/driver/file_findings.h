// What a data file holds, as the pre-flight check reports it: its counts, what the conversion
// drops, and its damage, told by the conversion's reader as it reads an old area or node file, or
// found by walking the file record by record.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "address/net_address.h"
#include "areas/old_area_set.h"
#include "format/file_type.h"
#include "nodes/old_node_database.h"
#include "platform/data_file.h"

namespace zumgrade {

// A repeat that the conversion drops, or damage: the record it concerns, where it lies, and for a
// repeat its key (a tag, an address, or both for a link), for damage the reason.
struct Finding {
    std::string record;        // "configuration", "item", "area", "node"; empty for none
    std::size_t number = 0;    // of the record in the file, from 1
    std::uint64_t offset = 0;  // of the record, or of the list entry for a link or an address
    std::string tag;           // its bytes up to the NUL
    std::optional<NetAddress> address;
    std::string reason;

    // As the text report shows it: "pics_0", "pics_0 2:101/1.12@fidonet", "at offset 588: why".
    std::string text() const;
    // Damage with its record, as the run warns of it: "at offset 588, node 7: why".
    std::string placeText() const;
};

// Things of one kind: how many, and the first few of them.
struct Listing {
    static constexpr std::size_t mostListed = 20;

    std::uint64_t total = 0;
    std::vector<Finding> listed;  // at most mostListed

    void add(Finding finding);
};

struct FileFindings {
    bool walked = false;            // false: see `error`
    std::string error;              // a read error, or a configuration of another version
    std::uint64_t records = 0;      // areas or nodes (a configuration has one)
    std::uint64_t items = 0;        // items of the configuration's chain
    std::uint64_t listEntries = 0;  // the configuration's addresses, or the links of all areas
    Listing repeatedRecords;        // areas by tag, nodes by address
    Listing repeatedEntries;        // the configuration's addresses; links with their area's tag
    std::vector<Finding> damage;    // a walk ends at its damage: there are few
    std::uint64_t trailingBytes = 0;
};

// Walks `in`, open at its start, as a file of `type`.
FileFindings findInFile(const InputFile& in, FileType type);

// Read the old area or node file `in`, open for binary reading at its start, with the conversion's
// reader, as the run reads it, and tell in `findings` what walking it in the 1.10 layout would
// (findInFile), from that one read. `size` makes room up front, as for the reader. May throw
// std::bad_alloc; the caller looks at the stream's error state, and takes the findings only when
// the read succeeded.
OldAreaSet readOldAreasFinding(std::FILE* in, std::uint64_t size, FileFindings& findings);
OldNodeSet readOldNodesFinding(std::FILE* in, std::uint64_t size, FileFindings& findings);

// The damage of the data file `name` (found whatever the case of its name) read as a file of
// `type`, walked in the memory of one record; empty when it cannot be read.
std::vector<Finding> findDamage(std::string_view name, FileType type);

}  // namespace zumgrade
