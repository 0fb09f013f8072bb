/*
 * Counts what a reader reports about one file and writes the totals in endFile. Repeated list
 * entries are found at once, by adding each entry to a list under that list's own mode, while
 * record keys are only gathered and compared at the end. Text damage is written as it occurs,
 * ahead of the counts; JSON damage is held back, because the output is a single object.
 */
#include "inspect/summary_form.h"

#include <algorithm>
#include <utility>

#include "nodes/node_list.h"

namespace zumgrade {

SummaryForm::SummaryForm(OutputBuffer& out, std::string_view fileName, FileType type, bool json)
    : out_(out), fileName_(fileName), type_(type), json_(json)
{
}

void SummaryForm::beginRecord(const RecordHeading& heading)
{
    // Only an item comes without a key; its kind is compared last, as a node file has millions of records.
    if (heading.tag.empty() && heading.address == nullptr && heading.what == "item") {
        ++counts_.items;
        return;
    }
    // A record with neither tag nor address counts here but adds no key, so it can't become a
    // repeat.
    ++counts_.records;
    if (!heading.tag.empty()) {
        // Bytes behind the NUL are left out of the key: "AB", NUL, "x" and "AB", NUL, NUL are the
        // same tag.
        const auto end = std::find(heading.tag.begin(), heading.tag.end(), std::uint8_t{0});
        tags_.add(std::string(heading.tag.begin(), end));
    } else if (heading.address != nullptr) {
        nodeKeys_.add(addressOrderKey(*heading.address));
    }
}

void SummaryForm::beginList(std::string_view, int keepSorted)
{
    // Each list starts empty, so the same address in two areas' lists is no repeat.
    freeAddressList(list_);
    keepSorted_ = keepSorted;
}

void SummaryForm::listEntry(std::uint64_t, std::uint8_t, const NetAddress& address)
{
    // Repeats count as entries too: three entries with one turned away give 3 and 1.
    ++counts_.listEntries;
    if (addressListAdd(list_, address, keepSorted_) == 0) {
        ++counts_.repeatedEntries;
    }
}

void SummaryForm::endList() { freeAddressList(list_); }

void SummaryForm::damage(const DamageFound& found)
{
    ++counts_.damage;
    counts_.strayBytes += found.strayBytes;
    if (json_) {
        damage_.push_back(damageJson(found));
        return;
    }
    out_.append("damage at offset ");
    out_.appendNumber(static_cast<std::int64_t>(found.offset));
    out_.append(": ");
    out_.append(found.reason);
    out_.append('\n');
}

void SummaryForm::endFile()
{
    counts_.repeatedRecords = tags_.repeats() + nodeKeys_.repeats();

    struct Line {
        std::string_view name;
        std::string_view jsonName;
        std::uint64_t value;
    };
    // Both forms are written from this one table, so they show the same counts in the same order.
    std::vector<Line> lines;
    switch (type_.kind) {
    case FileKind::config:
        lines = {{"addresses", "addresses", counts_.listEntries},
                 {"repeated addresses", "repeatedAddresses", counts_.repeatedEntries},
                 {"items", "items", counts_.items}};
        break;
    case FileKind::areas:
        lines = {{"areas", "areas", counts_.records},
                 {"repeated areas", "repeatedAreas", counts_.repeatedRecords},
                 {"links", "links", counts_.listEntries},
                 {"repeated links", "repeatedLinks", counts_.repeatedEntries}};
        break;
    case FileKind::nodes:
        lines = {{"nodes", "nodes", counts_.records}, {"repeated nodes", "repeatedNodes", counts_.repeatedRecords}};
        break;
    }
    lines.push_back({"trailing bytes", "trailingBytes", counts_.strayBytes});

    if (json_) {
        Json document;
        document["file"] = jsonCharacters(fileName_);
        document["kind"] = kindOption(type_.kind);
        document["layout"] = layoutName(type_.layout);
        // This reference must be used up before the next key is added: ordered_json keeps its
        // members in a vector, which may move them when it grows.
        Json& summary = document["summary"];
        for (const Line& line : lines) {
            summary[line.jsonName] = line.value;
        }
        document["damage"] = damage_;
        document["damaged"] = !damage_.empty();
        out_.append(document.dump());
        out_.append('\n');
        return;
    }
    for (const Line& line : lines) {
        const std::size_t start = out_.size();
        out_.append(line.name);
        // Values line up at column 20: "nodes" is followed by 15 spaces, "repeated addresses" by
        // 2.
        out_.padTo(start, 20);
        out_.appendNumber(static_cast<std::int64_t>(line.value));
        out_.append('\n');
    }
}

}  // namespace zumgrade
