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
#include "areas/stored_list.h"
#include "platform/first_of_each_key.h"
#include "platform/large_pages.h"

namespace zumgrade {
namespace {

constexpr std::size_t tagBytes = sizeof(AreaImage{}.tag);
constexpr std::size_t keptRecordBytes = offsetof(AreaImage, links);  // 376: from the old record
constexpr std::size_t entryBytes = storedEntryBytes;                  // marker and address

// The new record's first 376 bytes from as much of the old record as the file held (`held`, from
// the tag to the whole record): bytes the file does not hold are zero.
void convertRecordHead(const std::uint8_t* old, std::size_t held, std::uint8_t* head)
{
    AreaImage image{};
    convertOldAreaRecord(std::span(old, held), image);
    std::memcpy(head, &image, keptRecordBytes);
}

// Appends to `addresses` the addresses of `count` list entries (marker and address).
void appendAddresses(const std::uint8_t* entries, std::size_t count, std::vector<std::uint8_t>& addresses)
{
    const std::size_t at = addresses.size();
    addresses.resize(at + count * sizeof(NetAddress));
    std::uint8_t* to = addresses.data() + at;
    for (std::size_t i = 0; i < count; ++i, to += sizeof(NetAddress)) {
        std::memcpy(to, entries + i * entryBytes + 1, sizeof(NetAddress));
    }
}

AreaTagKey tagKeyOf(const std::uint8_t* head)
{
    AreaImage image{};
    std::memcpy(&image.tag, head, tagBytes);
    return areaTagKey(image);
}

}  // namespace

OldAreaSet readOldAreaSet(std::FILE* in, std::uint64_t fileSize, OldAreaWatch* watch)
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
    std::vector<std::uint8_t> droppedList;  // the addresses of a repeat's list, for the watch only
    for (std::uint64_t number = 1;; ++number) {
        const std::uint64_t offset = window.offset();
        const std::size_t held = window.want(sizeof(OldAreaImage));
        if (held < sizeof(OldAreaImage) && held != 0) {
            kept.damagePlace = {offset, number, held};
        }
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
        if (watch != nullptr) {
            watch->area(number, offset, std::span(head).first(tagBytes), !first);
        }
        // A repeat's addresses are kept only for the watch.
        const std::uint64_t listOffset = window.offset();
        std::vector<std::uint8_t>& addresses = first ? kept.bytes : droppedList;
        const std::size_t addressesAt = first ? kept.bytes.size() : 0;
        droppedList.clear();
        const bool listWhole = takeStoredList(window, [&](const std::uint8_t* entries, std::size_t count) {
            if (first || watch != nullptr) {
                appendAddresses(entries, count, addresses);
            }
        });
        const std::size_t entries = (addresses.size() - addressesAt) / sizeof(NetAddress);
        if (first) {
            kept.areas.back().entries = entries;
        }
        if (watch != nullptr) {
            watch->list(listOffset, std::span(addresses).subspan(addressesAt));
        }
        if (!listWhole) {
            // The file ends in the list: where its last whole entry ends, or inside an entry.
            const std::uint64_t pieceAt = listOffset + entries * entryBytes;
            kept.damagePlace = {pieceAt, number, window.offset() - pieceAt};
            kept.damage.listCutShort = true;
            return kept;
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

NetAddress addressAt(const std::uint8_t* addresses, std::size_t position)
{
    NetAddress address;
    std::memcpy(&address, addresses + position * sizeof(NetAddress), sizeof address);
    return address;
}

// Appends the list of `count` addresses at `addresses` in sorted mode, in stream form.
void appendSortedList(const std::uint8_t* addresses, std::size_t count, std::vector<LinkPlace>& places,
                      std::vector<std::uint8_t>& out)
{
    keptLinkPlaces(addresses, count, places);
    const std::size_t at = out.size();
    out.resize(at + places.size() * entryBytes + 1);
    std::uint8_t* to = out.data() + at;
    for (const LinkPlace& place : places) {
        *to = 1;
        std::memcpy(to + 1, addresses + place.position * sizeof(NetAddress), sizeof(NetAddress));
        to += entryBytes;
    }
    *to = 0;  // the list's end marker
}

// The list of `count` addresses at `addresses` as reading it in sorted mode gives it, the cursor
// included: where the last address read was a repeat, on the entry equal to it.
AddressList sortedList(const std::uint8_t* addresses, std::size_t count, std::vector<LinkPlace>& places)
{
    keptLinkPlaces(addresses, count, places);
    AddressList list = newAddressList();
    for (const LinkPlace& place : places) {
        addressListAdd(list, addressAt(addresses, place.position), 1);  // in ascending order: each is added
    }
    const bool lastKept = std::any_of(places.begin(), places.end(), [count](const LinkPlace& a) { return a.position == count - 1; });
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
    std::vector<LinkPlace> places;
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
        appendSortedList(head + keptRecordBytes, area.entries, places, block);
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
    std::vector<LinkPlace> places;
    for (const OldAreaSet::Area& area : kept.areas) {
        const std::uint8_t* head = kept.bytes.data() + area.at;
        AreaRecord& record = records.emplace_back();
        std::memcpy(static_cast<void*>(&record.image), head, keptRecordBytes);  // the rest stays zero
        record.links = sortedList(head + keptRecordBytes, area.entries, places);
    }
    // In tag order with no two tags alike, so the list takes the records over as they stand.
    return areaListFromRecords(std::move(records));
}

std::vector<std::size_t> droppedLinkPositions(std::span<const std::uint8_t> addresses)
{
    const std::size_t count = addresses.size() / sizeof(NetAddress);
    std::vector<LinkPlace> places;
    keptLinkPlaces(addresses.data(), count, places);
    std::vector<bool> keeps(count, false);
    for (const LinkPlace& place : places) {
        keeps[place.position] = true;
    }
    std::vector<std::size_t> dropped;
    for (std::size_t i = 0; i < count; ++i) {
        if (!keeps[i]) {
            dropped.push_back(i);
        }
    }
    return dropped;
}

std::uint64_t keptLinkCount(const OldAreaSet& kept)
{
    std::uint64_t count = 0;
    std::vector<LinkPlace> places;
    for (const OldAreaSet::Area& area : kept.areas) {
        keptLinkPlaces(kept.bytes.data() + area.at + keptRecordBytes, area.entries, places);
        count += places.size();
    }
    return count;
}

}  // namespace zumgrade
