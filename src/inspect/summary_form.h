// The summary of a data file: its counts only, one per line, and its damage, which is shown as
// it occurs. With JSON, one object in the words of json_vocabulary.h,
//
//   {"file": NAME, "kind": "nod", "layout": "1.10", "summary": {COUNT: N, ...},
//    "damage": [DAMAGE, ...], "damaged": false}
//
// Repeats are what the conversion drops: areas whose tag, nodes whose four address numbers an
// earlier record of the file already has, and list entries that the conversion's list rules turn
// away (sorted mode for an area's links, stored order for the configuration's addresses).
// Trailing bytes are those at the place of damage that make no whole record or entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "address/address_list.h"
#include "inspect/distinct_keys.h"
#include "format/dump_sink.h"
#include "format/file_type.h"
#include "inspect/json_vocabulary.h"
#include "inspect/output_buffer.h"

namespace zumgrade {

struct FileCounts {
    std::uint64_t records = 0;          // configuration records, areas or nodes
    std::uint64_t items = 0;            // items of the configuration's chain
    std::uint64_t listEntries = 0;      // links of all areas, or the configuration's addresses
    std::uint64_t repeatedRecords = 0;
    std::uint64_t repeatedEntries = 0;
    std::uint64_t strayBytes = 0;
    std::uint64_t damage = 0;
};

class SummaryForm final : public FieldlessSink {
public:
    SummaryForm(OutputBuffer& out, std::string_view fileName, FileType type, bool json);

    void beginRecord(const RecordHeading& heading) override;
    void beginList(std::string_view name, int keepSorted) override;
    void listEntry(std::uint64_t offset, std::uint8_t marker, const NetAddress& address) override;
    void endList() override;
    void endRecord() override {}
    void damage(const DamageFound& found) override;
    void endFile() override;

    const FileCounts& counts() const { return counts_; }

private:
    OutputBuffer& out_;
    std::string fileName_;
    FileType type_;
    bool json_;
    FileCounts counts_;
    // Counted at the end, in memory that follows the distinct keys: less than a set of them takes.
    DistinctKeys<std::string> tags_;         // areas: their tags, for counting repeats at the end
    DistinctKeys<std::uint64_t> nodeKeys_;   // nodes: their address keys
    AddressList list_;                       // the current list as the conversion keeps it
    int keepSorted_ = 0;
    Json damage_ = Json::array();            // for the JSON form
};

}  // namespace zumgrade
