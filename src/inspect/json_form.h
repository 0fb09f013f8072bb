// The JSON form of a data file: one document per file, in the words of json_vocabulary.h,
//
//   {"file": NAME, "kind": "are", "layout": "1.10", "records": [RECORD, ...],
//    "damage": [DAMAGE, ...], "damaged": false}
//
// where each RECORD is an object with "record" ("configuration", "item", "area", "node"),
// "number", "offset", then every field by its name in file order, and the record's list ("links",
// "addresses") as an array of address texts (an entry announced by a marker other than 1 is
// {"address": TEXT, "marker": N}). Texts are strings; numbers are numbers, arrays of numbers
// arrays; blocks are strings of hex digits; nested records (the configuration's slots) arrays of
// objects. Each DAMAGE is {"record", "number", "offset", "reason"}; a walk ends at its damage, so
// the array follows the records. Each record is made by the JSON library and written as soon as
// it is complete; a record's list is written entry by entry as it comes, so that memory stays that
// of one entry however long the list is.
#pragma once

#include <string_view>
#include <vector>

#include "format/dump_sink.h"
#include "format/file_type.h"
#include "inspect/json_vocabulary.h"
#include "inspect/output_buffer.h"

namespace zumgrade {

class JsonForm final : public DumpSink {
public:
    JsonForm(OutputBuffer& out, std::string_view fileName, FileType type);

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
    void endFile() override;

    // Whether part of the document has been written; endFile completes it.
    bool started() const { return started_; }

private:
    void start();
    void writeElement(const Json& element);
    void finishStreamedRecord();
    Json& current() { return *open_.back(); }

    OutputBuffer& out_;
    Json head_;
    bool started_ = false;
    Json record_;
    std::vector<Json*> open_;  // the record, then the nested record being filled
    bool streaming_ = false;  // the record's head and list are being written as they come
    bool listOpen_ = false;
    bool firstEntry_ = true;
    bool firstElement_ = true;
    Json damage_ = Json::array();
};

}  // namespace zumgrade
