#include "driver/file_findings.h"

#include <algorithm>
#include <string>
#include <utility>

#include "address/address_list.h"
#include "address/address_text.h"
#include "areas/area_list.h"
#include "inspect/dump_sink.h"
#include "inspect/file_walker.h"
#include "nodes/node_list.h"
#include "platform/data_file.h"
#include "platform/first_of_each_key.h"

namespace zumgrade {

std::string Finding::text() const
{
    if (!reason.empty()) {
        return "at offset " + std::to_string(offset) + ": " + reason;
    }
    const std::string addressText = address ? formatAddress(*address, 1) : "";
    return tag.empty() ? addressText : addressText.empty() ? tag : tag + " " + addressText;
}

std::string Finding::placeText() const
{
    const std::string place = record.empty() ? "" : ", " + record + " " + std::to_string(number);
    return "at offset " + std::to_string(offset) + place + ": " + reason;
}

void Listing::add(Finding finding)
{
    ++total;
    if (listed.size() < mostListed) {
        listed.push_back(std::move(finding));
    }
}

namespace {

Finding damageFinding(const DamageFound& found)
{
    Finding damage;
    damage.record = found.record;
    damage.number = found.number;
    damage.offset = found.offset;
    damage.reason = found.reason;
    return damage;
}

// Only the damage, for a walk that needs no more.
class DamageSink final : public FieldlessSink {
public:
    void beginRecord(const RecordHeading&) override {}
    void beginList(std::string_view, int) override {}
    void listEntry(std::uint64_t, std::uint8_t, const NetAddress&) override {}
    void endList() override {}
    void endRecord() override {}
    void damage(const DamageFound& found) override { found_.push_back(damageFinding(found)); }
    void endFile() override {}

    std::vector<Finding>& found() { return found_; }

private:
    std::vector<Finding> found_;
};

// Repeats are what the conversion drops: an area whose tag, a node whose four address numbers
// came before in the file, and a list entry that the list's rules turn away (sorted mode for an
// area's links, stored order for the configuration's addresses).
class FindingsSink final : public FieldlessSink {
public:
    explicit FindingsSink(FileFindings& findings) : findings_(findings) {}

    void beginRecord(const RecordHeading& heading) override
    {
        // Only an item comes without a key; its kind is compared last, as a node file has millions of records.
    if (heading.tag.empty() && heading.address == nullptr && heading.what == "item") {
            ++findings_.items;
            return;
        }
        ++findings_.records;
        // Set field by field: a node file has millions of records, and few of them repeat.
        record_.record = heading.what;
        record_.number = heading.number;
        record_.offset = heading.offset;
        if (!heading.tag.empty()) {
            record_.tag.assign(heading.tag.begin(), std::find(heading.tag.begin(), heading.tag.end(), std::uint8_t{0}));
            if (!tags_.insert(areaTagKey(heading.tag))) {
                findings_.repeatedRecords.add(record_);
            }
        } else if (heading.address != nullptr) {
            if (!nodeKeys_.insert(addressOrderKey(*heading.address))) {
                Finding repeat = record_;
                repeat.address = *heading.address;
                findings_.repeatedRecords.add(std::move(repeat));
            }
        }
    }

    void beginList(std::string_view, int keepSorted) override
    {
        freeAddressList(list_);
        keepSorted_ = keepSorted;
    }

    void listEntry(std::uint64_t offset, std::uint8_t, const NetAddress& address) override
    {
        ++findings_.listEntries;
        if (addressListAdd(list_, address, keepSorted_) == 0) {
            Finding repeat = record_;  // an area's tag comes along
            repeat.offset = offset;
            repeat.address = address;
            findings_.repeatedEntries.add(std::move(repeat));
        }
    }

    void endList() override { freeAddressList(list_); }
    void endRecord() override {}

    void damage(const DamageFound& found) override
    {
        findings_.damage.push_back(damageFinding(found));
        findings_.trailingBytes += found.strayBytes;
    }

    void endFile() override {}

private:
    FileFindings& findings_;
    Finding record_;  // the record being walked: an area's tag for its links
    KeySet<AreaTagKey, SpreadTagKey> tags_;
    KeySet<std::uint64_t> nodeKeys_;
    AddressList list_;
    int keepSorted_ = 0;
};

}  // namespace

FileFindings findInFile(std::FILE* in, FileType type)
{
    FileFindings findings;
    FindingsSink sink(findings);
    const WalkResult result = walkFile(in, type, sink, findings.error);
    findings.walked = result != WalkResult::failed;
    return findings;
}

std::vector<Finding> findDamage(std::string_view name, FileType type)
{
    const InputFile in = openForReading(name);
    if (!in) {
        return {};
    }
    DamageSink sink;
    std::string error;
    (void)walkFile(in.get(), type, sink, error);
    return std::move(sink.found());
}

}  // namespace zumgrade
