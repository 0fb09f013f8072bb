#include "areas/old_area_set.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <utility>

#include "address/net_address.h"
#include "areas/old_area_database.h"
#include "areas/old_area_record.h"
#include "platform/first_of_each_key.h"
#include "platform/large_pages.h"

namespace zumgrade {
namespace {

constexpr std::size_t tagBytes = sizeof(AreaImage{}.tag);
constexpr std::size_t keptRecordBytes = offsetof(AreaImage, links);  // 376: from the old record
constexpr std::size_t entryBytes = 1 + sizeof(NetAddress);           // marker and address
// The most bytes of a list looked at in one step (a whole number of entries, less than the
// window holds).
constexpr std::size_t listViewBytes = 4096 * entryBytes;

// A window on the stream: asks for as many bytes as a step needs, and refills from large reads.
class StreamWindow {
public:
    // Only the part of the buffer that a read fills is ever touched, so a small file costs little.
    explicit StreamWindow(std::FILE* in) : in_(in), buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(size)) {}

    // Makes up to `count` bytes available and returns how many are (fewer only at the end).
    std::size_t want(std::size_t count)
    {
        if (end_ - begin_ < count && !ended_) {
            std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
            while (end_ < size && !ended_) {
                const std::size_t got = std::fread(buffer_.get() + end_, 1, size - end_, in_);
                end_ += got;
                ended_ = got == 0;
            }
        }
        return std::min(count, end_ - begin_);
    }
    const std::uint8_t* data() const { return buffer_.get() + begin_; }
    void skip(std::size_t count) { begin_ += count; }

private:
    static constexpr std::size_t size = std::size_t{1} << 20;

    std::FILE* in_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
};

// The new record's first 376 bytes from as much of the old record as the file held (`held`, from
// the tag to the whole record): bytes the file does not hold are zero.
void convertRecordHead(const std::uint8_t* old, std::size_t held, std::uint8_t* head)
{
    AreaImage image{};
    convertOldAreaRecord(std::span(old, held), image);
    std::memcpy(head, &image, keptRecordBytes);
}

// Appends to the last kept area the addresses of `count` list entries (marker and address).
void keepAddresses(const std::uint8_t* entries, std::size_t count, OldAreaSet& kept)
{
    const std::size_t at = kept.bytes.size();
    kept.bytes.resize(at + count * sizeof(NetAddress));
    std::uint8_t* to = kept.bytes.data() + at;
    for (std::size_t i = 0; i < count; ++i, to += sizeof(NetAddress)) {
        std::memcpy(to, entries + i * entryBytes + 1, sizeof(NetAddress));
    }
    kept.areas.back().entries += count;
}

AreaTagKey tagKeyOf(const std::uint8_t* head)
{
    AreaImage image{};
    std::memcpy(&image.tag, head, tagBytes);
    return areaTagKey(image);
}

}  // namespace

OldAreaSet readOldAreaSet(std::FILE* in, std::uint64_t fileSize)
{
    OldAreaSet kept;
    // Room for what the file can hold; only what is filled takes memory.
    try {
        kept.bytes.reserve(static_cast<std::size_t>(fileSize));
        preferLargePages(kept.bytes.data(), static_cast<std::size_t>(fileSize));
        const auto most = static_cast<std::size_t>(fileSize / (sizeof(OldAreaImage) + 1) + 1);
        kept.areas.reserve(most);
        preferLargePages(kept.areas.data(), most * sizeof(OldAreaSet::Area));
    } catch (const std::bad_alloc&) {
    }
    StreamWindow window(in);
    FirstOfEachTag tags(std::min(static_cast<std::size_t>(fileSize / (sizeof(OldAreaImage) + 1) + 1), std::size_t{1} << 20));
    for (;;) {
        const std::size_t held = window.want(sizeof(OldAreaImage));
        if (held < tagBytes) {
            kept.damage.trailingBytes = held;
            return kept;
        }
        std::array<std::uint8_t, keptRecordBytes> head;
        convertRecordHead(window.data(), held, head.data());
        window.skip(held);
        const AreaTagKey key = tagKeyOf(head.data());
        const bool first = tags.isFirst(key, kept.areas.size(), [&](std::size_t i) { return kept.areas[i].key; });
        if (first) {
            kept.areas.push_back({key, kept.bytes.size(), 0});
            kept.bytes.insert(kept.bytes.end(), head.begin(), head.end());
        }
        if (held < sizeof(OldAreaImage)) {
            kept.damage.recordsCutShort = 1;  // the file ends inside it: no list follows
            return kept;
        }
        // The list: entries up to a marker 0; whole entries only, to the end of the file at most.
        // It is looked at many entries at a time.
        for (;;) {
            const std::size_t got = window.want(listViewBytes);
            const std::uint8_t* entries = window.data();
            std::size_t whole = 0;  // the bytes of the whole entries in view, up to the marker
            while (whole + entryBytes <= got && entries[whole] != 0) {
                whole += entryBytes;
            }
            if (first) {
                keepAddresses(entries, whole / entryBytes, kept);
            }
            if (whole < got && entries[whole] == 0) {
                window.skip(whole + 1);  // the list's end marker
                break;
            }
            window.skip(whole);
            if (got < listViewBytes) {
                // The file ends in the list, perhaps inside an entry, which is dropped.
                window.skip(got - whole);
                kept.damage.listCutShort = true;
                break;
            }
        }
    }
}

OldAreaSet readOldAreaSet(ReadReport& report)
{
    return readDataFile(oldAreaDatabaseName, report, [](std::FILE* in, std::uint64_t size, InputDamage& damage) {
        OldAreaSet kept = readOldAreaSet(in, size);
        damage = kept.damage;
        return kept;
    });
}

void sortOldAreaSet(OldAreaSet& kept)
{
    // No two tags are equal by now, so any sort gives the one order.
    auto byKey = [](const OldAreaSet::Area& a, const OldAreaSet::Area& b) { return a.key < b.key; };
    if (!std::is_sorted(kept.areas.begin(), kept.areas.end(), byKey)) {
        std::sort(kept.areas.begin(), kept.areas.end(), byKey);
    }
    assert(std::adjacent_find(kept.areas.begin(), kept.areas.end(),
                              [](const auto& a, const auto& b) { return a.key >= b.key; }) == kept.areas.end());
}

namespace {

struct Arrival {
    std::uint64_t key;
    std::size_t position;
};

// The list of `count` addresses at `addresses` as sorted mode keeps it, into `arrivals`: ascending,
// and of the addresses with the same four numbers the first one.
void sortLinks(const std::uint8_t* addresses, std::size_t count, std::vector<Arrival>& arrivals)
{
    arrivals.clear();
    bool ascending = true;
    for (std::size_t i = 0; i < count; ++i) {
        NetAddress address;
        std::memcpy(&address, addresses + i * sizeof(NetAddress), sizeof address);
        arrivals.push_back({addressOrderKey(address), i});
        ascending = ascending && (i == 0 || arrivals[i - 1].key < arrivals[i].key);
    }
    if (!ascending) {
        sortKeepingFirstOfEachKey(arrivals);
    }
}

NetAddress addressAt(const std::uint8_t* addresses, std::size_t position)
{
    NetAddress address;
    std::memcpy(&address, addresses + position * sizeof(NetAddress), sizeof address);
    return address;
}

// Appends the list of `count` addresses at `addresses` in sorted mode, in stream form.
void appendSortedList(const std::uint8_t* addresses, std::size_t count, std::vector<Arrival>& arrivals,
                      std::vector<std::uint8_t>& out)
{
    sortLinks(addresses, count, arrivals);
    const std::size_t at = out.size();
    out.resize(at + arrivals.size() * entryBytes + 1);
    std::uint8_t* to = out.data() + at;
    for (const Arrival& arrival : arrivals) {
        *to = 1;
        std::memcpy(to + 1, addresses + arrival.position * sizeof(NetAddress), sizeof(NetAddress));
        to += entryBytes;
    }
    *to = 0;  // the list's end marker
}

// The list of `count` addresses at `addresses` as reading it in sorted mode gives it, the cursor
// included: where the last address read was a repeat, on the entry equal to it.
AddressList sortedList(const std::uint8_t* addresses, std::size_t count, std::vector<Arrival>& arrivals)
{
    sortLinks(addresses, count, arrivals);
    AddressList list = newAddressList();
    for (const Arrival& arrival : arrivals) {
        addressListAdd(list, addressAt(addresses, arrival.position), 1);  // in ascending order: each is added
    }
    const bool lastKept = std::any_of(arrivals.begin(), arrivals.end(), [count](const Arrival& a) { return a.position == count - 1; });
    if (count != 0 && !lastKept) {
        (void)addressListContains(list, addressAt(addresses, count - 1));
    }
    return list;
}

}  // namespace

bool writeConvertedAreas(const OldAreaSet& kept, std::FILE* out, const std::function<void()>& afterBlock)
{
    constexpr std::size_t blockBytes = std::size_t{1} << 20;
    std::vector<std::uint8_t> block;
    block.reserve(blockBytes + 2 * sizeof(AreaImage));
    std::vector<Arrival> arrivals;
    auto flush = [&] {
        const bool written = std::fwrite(block.data(), 1, block.size(), out) == block.size();
        block.clear();
        if (written && afterBlock) {
            afterBlock();
        }
        return written;
    };
    for (const OldAreaSet::Area& area : kept.areas) {
        const std::uint8_t* head = kept.bytes.data() + area.at;
        block.insert(block.end(), head, head + keptRecordBytes);
        block.resize(block.size() + sizeof(AreaImage) - keptRecordBytes, 0);  // links, reserved, next, previous
        appendSortedList(head + keptRecordBytes, area.entries, arrivals, block);
        if (block.size() >= blockBytes && !flush()) {
            return false;
        }
    }
    return block.empty() || flush();
}

AreaList areaListOf(const OldAreaSet& kept)
{
    std::vector<AreaRecord> records;
    records.reserve(kept.areas.size());
    std::vector<Arrival> arrivals;
    for (const OldAreaSet::Area& area : kept.areas) {
        const std::uint8_t* head = kept.bytes.data() + area.at;
        AreaRecord& record = records.emplace_back();
        std::memcpy(static_cast<void*>(&record.image), head, keptRecordBytes);  // the rest stays zero
        record.links = sortedList(head + keptRecordBytes, area.entries, arrivals);
    }
    // In tag order with no two tags alike, so the list takes the records over as they stand.
    return areaListFromRecords(std::move(records));
}

std::uint64_t keptLinkCount(const OldAreaSet& kept)
{
    std::uint64_t count = 0;
    std::vector<Arrival> arrivals;
    for (const OldAreaSet::Area& area : kept.areas) {
        sortLinks(kept.bytes.data() + area.at + keptRecordBytes, area.entries, arrivals);
        count += arrivals.size();
    }
    return count;
}

}  // namespace zumgrade
