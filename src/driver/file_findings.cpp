#include "driver/file_findings.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <utility>

#include "address/address_list.h"
#include "address/address_text.h"
#include "areas/area_list.h"
#include "areas/old_area_record.h"
#include "format/dump_sink.h"
#include "format/file_walker.h"
#include "nodes/node_list.h"
#include "nodes/old_node_record.h"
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

// The findings of an old area file, told by its reader as it reads: what FindingsSink gathers
// from a walk over the same file.
class AreaFindingsWatch final : public OldAreaWatch {
public:
    explicit AreaFindingsWatch(FileFindings& findings) : findings_(findings) {}

    void area(std::uint64_t number, std::uint64_t offset, std::span<const std::uint8_t> tag, bool repeated) override
    {
        ++findings_.records;
        area_.record = "area";
        area_.number = number;
        area_.offset = offset;
        area_.tag.assign(tag.begin(), std::find(tag.begin(), tag.end(), std::uint8_t{0}));
        if (repeated) {
            findings_.repeatedRecords.add(area_);
        }
    }

    void list(std::uint64_t offset, std::span<const std::uint8_t> addresses) override
    {
        findings_.listEntries += addresses.size() / sizeof(NetAddress);
        for (const std::size_t position : droppedLinkPositions(addresses)) {
            Finding repeat = area_;
            repeat.offset = offset + position * (1 + sizeof(NetAddress));  // marker and address
            repeat.address.emplace();
            std::memcpy(&*repeat.address, addresses.data() + position * sizeof(NetAddress), sizeof(NetAddress));
            findings_.repeatedEntries.add(std::move(repeat));
        }
    }

private:
    FileFindings& findings_;
    Finding area_;  // the area being read, whose tag its links take along
};

// The damage a reader of records went over, told as the walk tells it, at its place.
void noteDamage(FileFindings& findings, const char* record, const DamagePlace& place, std::string reason)
{
    Finding damage;
    damage.record = record;
    damage.number = place.number;
    damage.offset = place.offset;
    damage.reason = std::move(reason);
    findings.damage.push_back(std::move(damage));
    findings.trailingBytes += place.bytes;
}

}  // namespace

OldAreaSet readOldAreasFinding(std::FILE* in, std::uint64_t size, FileFindings& findings)
{
    findings = FileFindings{};
    AreaFindingsWatch watch(findings);
    OldAreaSet kept = readOldAreaSet(in, size, &watch);
    const DamagePlace& place = kept.damagePlace;
    if (kept.damage.listCutShort) {
        noteDamage(findings, "area", place, listPieceReason(place.bytes));
    } else if (kept.damage.any()) {
        noteDamage(findings, "area", place,
                   recordPieceReason("area", place.bytes, sizeof(OldAreaImage), sizeof(OldAreaImage::tag)));
    }
    findings.walked = true;
    return kept;
}

OldNodeSet readOldNodesFinding(std::FILE* in, std::uint64_t size, FileFindings& findings)
{
    findings = FileFindings{};
    Finding repeat;
    repeat.record = "node";
    OldNodeSet kept = readOldNodeSet(in, size, [&](std::uint64_t number, const NetAddress& address) {
        repeat.number = number;
        repeat.offset = (number - 1) * sizeof(OldNodeRecord);
        repeat.address = address;
        findings.repeatedRecords.add(repeat);
    });
    findings.records = kept.wholeRecords;
    if (kept.damage.any()) {
        noteDamage(findings, "node", kept.damagePlace,
                   recordPieceReason("node", kept.damagePlace.bytes, sizeof(OldNodeRecord), sizeof(NetAddress)));
    }
    findings.walked = true;
    return kept;
}

FileFindings findInFile(const InputFile& in, FileType type)
{
    FileFindings findings;
    FindingsSink sink(findings);
    findings.walked = walkFile(in.get(), type, sink) != WalkResult::failed;
    if (!findings.walked) {
        findings.error = readErrorText(in.readOutcome());
    }
    return findings;
}

std::vector<Finding> findDamage(std::string_view name, FileType type)
{
    const InputFile in = openForReading(name);
    if (!in) {
        return {};
    }
    DamageSink sink;
    (void)walkFile(in.get(), type, sink);
    return std::move(sink.found());
}

}  // namespace zumgrade
