// The text form of a data file: one block per record, a blank line between blocks, a field per
// line by its name.
//
//   area 2 at offset 460: "NEWFILES"
//     tag             "NEWFILES"
//     switches        0 1 0 0 1 0 1 0
//     reserved        00 00 00 00 00 00 00 00
//     links
//       2:5/1
//
// Texts are quoted up to their NUL, with \", \\ and \xNN for bytes outside printable ASCII;
// numbers in decimal; addresses in their text form; blocks of more than 16 bytes as hex lines
// labelled with their offset in the block, a run of all-zero lines folded into one. Link slots
// are not shown. Damage is a line of its own: "damage at offset N: ...".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "format/dump_sink.h"
#include "inspect/output_buffer.h"

namespace zumgrade {

class TextForm final : public DumpSink {
public:
    explicit TextForm(OutputBuffer& out) : out_(out) {}

    void text(std::string_view name, std::span<const std::uint8_t> field) override;
    void numbers(std::string_view name, std::span<const std::int64_t> values, bool isArray) override;
    void address(std::string_view name, const NetAddress& address) override;
    void bytes(std::string_view name, std::span<const std::uint8_t> block) override;
    void beginGroup(std::string_view name, std::size_t index) override;
    void endGroup() override;
    void beginRecord(const RecordHeading& heading) override;
    void beginList(std::string_view name, int keepSorted) override;
    void listEntry(std::uint64_t offset, std::uint8_t marker, const NetAddress& address) override;
    void endList() override;
    void endRecord() override;
    void damage(const DamageFound& found) override;
    void endFile() override {}

private:
    std::size_t startLine(std::size_t depth);  // indents; returns where the line starts
    void startField(std::string_view name);
    void startBlock();  // a blank line before every block but the first

    OutputBuffer& out_;
    std::size_t depth_ = 0;     // 1 inside a record, one more inside each group
    bool blockShown_ = false;   // a block has been shown in this file
    std::string_view listName_;
    std::size_t listEntries_ = 0;
};

}  // namespace zumgrade
