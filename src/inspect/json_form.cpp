#include "inspect/json_form.h"

namespace zumgrade {

namespace {

std::string hexOf(std::span<const std::uint8_t> block)
{
    constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * block.size());
    for (const std::uint8_t byte : block) {
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
    return out;
}

}  // namespace

JsonForm::JsonForm(OutputBuffer& out, std::string_view fileName, FileType type) : out_(out)
{
    head_["file"] = jsonCharacters(fileName);
    head_["kind"] = kindOption(type.kind);
    head_["layout"] = layoutName(type.layout);
}

void JsonForm::start()
{
    if (started_) {
        return;
    }
    // The document is written piece by piece so that a large file needs the memory of one record.
    std::string text = head_.dump();
    text.pop_back();  // the closing brace; the records follow
    out_.append(text);
    out_.append(",\"records\":[");
    started_ = true;
}

void JsonForm::text(std::string_view name, std::span<const std::uint8_t> field) { current()[name] = jsonText(field); }

void JsonForm::numbers(std::string_view name, std::span<const std::int64_t> values, bool isArray)
{
    if (isArray) {
        current()[name] = Json(std::vector<std::int64_t>(values.begin(), values.end()));
    } else {
        current()[name] = values.front();
    }
}

void JsonForm::address(std::string_view name, const NetAddress& address) { current()[name] = addressJson(address); }

void JsonForm::bytes(std::string_view name, std::span<const std::uint8_t> block) { current()[name] = hexOf(block); }

void JsonForm::beginGroup(std::string_view name, std::size_t index)
{
    Json& array = current()[name];
    if (index == 0) {
        array = Json::array();
    }
    array.push_back(Json::object());
    open_.push_back(&array.back());
}

void JsonForm::endGroup() { open_.pop_back(); }

void JsonForm::beginRecord(const RecordHeading& heading)
{
    // Records of one kind have the same fields: the object of the last one is filled anew, which
    // keeps its keys in place and saves making them again for every record.
    if (!record_.is_object() || record_.value("record", "") != heading.what) {
        record_ = Json::object();
    }
    record_["record"] = heading.what;
    record_["number"] = heading.number;
    record_["offset"] = heading.offset;
    open_.assign(1, &record_);
}

void JsonForm::beginList(std::string_view name, int)
{
    // The list goes out entry by entry, so that a list of any length needs the memory of one
    // entry: first the record so far without its closing brace, then the list's opening.
    std::string head = record_.dump();
    head.pop_back();
    start();
    out_.append(firstElement_ ? "\n" : ",\n");
    firstElement_ = false;
    out_.append(head);
    out_.append(',');
    out_.append(Json(name).dump());
    out_.append(":[");
    streaming_ = true;
    listOpen_ = true;
    firstEntry_ = true;
}

void JsonForm::listEntry(std::uint64_t, std::uint8_t marker, const NetAddress& address)
{
    if (!firstEntry_) {
        out_.append(',');
    }
    firstEntry_ = false;
    if (marker == 1) {
        out_.append(Json(addressJson(address)).dump());
    } else {
        Json entry;
        entry["address"] = addressJson(address);
        entry["marker"] = marker;
        out_.append(entry.dump());
    }
    out_.flushWhenFull();
}

void JsonForm::endList()
{
    out_.append(']');
    listOpen_ = false;
}

void JsonForm::endRecord()
{
    if (streaming_) {
        finishStreamedRecord();
    } else {
        writeElement(record_);
    }
    open_.clear();
    out_.flushWhenFull();
}

// Closes a record whose list was written as it came.
void JsonForm::finishStreamedRecord()
{
    if (listOpen_) {
        endList();  // the walk stopped inside the list
    }
    out_.append('}');
    streaming_ = false;
}

void JsonForm::damage(const DamageFound& found)
{
    damage_.push_back(damageJson(found));
}

void JsonForm::endFile()
{
    if (streaming_) {
        finishStreamedRecord();  // what was written of it stays a whole element
    }
    start();
    out_.append("\n],\"damage\":");
    out_.append(damage_.dump());
    out_.append(",\"damaged\":");
    out_.append(damage_.empty() ? "false" : "true");
    out_.append("}\n");
}

void JsonForm::writeElement(const Json& element)
{
    start();
    out_.append(firstElement_ ? "\n" : ",\n");
    firstElement_ = false;
    out_.append(element.dump());
}

}  // namespace zumgrade
