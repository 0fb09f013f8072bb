#include "driver/file_findings.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

#include "address/address_list.h"
#include "address/address_text.h"
#include "inspect/dump_sink.h"
#include "inspect/file_walker.h"
#include "nodes/node_list.h"

namespace zumgrade {

void Listing::add(std::string text)
{
    ++total;
    if (listed.size() < mostListed) {
        listed.push_back(std::move(text));
    }
}

namespace {

// Repeats are what the conversion drops: an area whose tag, a node whose four address numbers
// came before in the file, and a list entry that the list's rules turn away (sorted mode for an
// area's links, stored order for the configuration's addresses).
class FindingsSink final : public FieldlessSink {
public:
    explicit FindingsSink(FileFindings& findings) : findings_(findings) {}

    void beginRecord(const RecordHeading& heading) override
    {
        if (heading.what == "item") {
            ++findings_.items;
            return;
        }
        ++findings_.records;
        if (!heading.tag.empty()) {
            tag_.assign(heading.tag.begin(), std::find(heading.tag.begin(), heading.tag.end(), std::uint8_t{0}));
            if (!tags_.insert(tag_).second) {
                findings_.repeatedRecords.add(tag_);
            }
        } else if (heading.address != nullptr) {
            if (!nodeKeys_.insert(addressOrderKey(*heading.address)).second) {
                findings_.repeatedRecords.add(formatAddress(*heading.address, 1));
            }
        }
    }

    void beginList(std::string_view, int keepSorted) override
    {
        freeAddressList(list_);
        keepSorted_ = keepSorted;
    }

    void listEntry(std::uint64_t, std::uint8_t, const NetAddress& address) override
    {
        ++findings_.listEntries;
        if (addressListAdd(list_, address, keepSorted_) == 0) {
            const std::string text = formatAddress(address, 1);
            findings_.repeatedEntries.add(keepSorted_ != 0 ? tag_ + " " + text : text);
        }
    }

    void endList() override { freeAddressList(list_); }
    void endRecord() override {}

    void damage(std::uint64_t offset, std::string_view what, std::uint64_t strayBytes) override
    {
        findings_.damage.add("at offset " + std::to_string(offset) + ": " + std::string(what));
        findings_.trailingBytes += strayBytes;
    }

    void endFile() override {}

private:
    FileFindings& findings_;
    std::string tag_;  // of the area whose links come
    std::unordered_set<std::string> tags_;
    std::unordered_set<std::uint64_t> nodeKeys_;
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

}  // namespace zumgrade
