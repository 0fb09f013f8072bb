#include "nodes/old_node_database.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "config/config_record.h"
#include "nodes/old_node_record.h"
#include "platform/data_file.h"
#include "platform/first_of_each_key.h"
#include "platform/large_pages.h"
#include "platform/radix_sort.h"

namespace zumgrade {

int readOldNodeRecord(std::FILE* file, NodeRecord& record)
{
    std::array<std::uint8_t, sizeof(OldNodeRecord)> bytes{};
    const std::size_t held = std::fread(bytes.data(), 1, bytes.size(), file);
    if (held < sizeof(NetAddress)) {
        return 0;
    }
    convertOldNodeRecord(std::span(bytes).first(held), record);
    return 1;
}

namespace {

// Old records read at a time: 1.6 MB.
constexpr std::size_t recordsPerChunk = 16384;
// New records converted into one block before it goes to the file: 1.2 MB, which stays in the
// cache until it is written.
constexpr std::size_t recordsPerBlock = 4096;

}  // namespace

OldNodeSet readOldNodeSet(std::FILE* in, std::uint64_t fileSize, const RepeatedNodeSeen& repeated)
{
    OldNodeSet kept;
    // Room for every record the file can hold, so that the records are never moved as they come;
    // only what is filled takes memory. Where even the room cannot be had, the vectors grow.
    const auto most = static_cast<std::size_t>(fileSize / sizeof(OldNodeRecord) + 1);
    try {
        kept.old.reserve(most);
        kept.places.reserve(most);
        preferLargePages(kept.old.data(), most * sizeof(OldNodeSet::OldBytes));
        preferLargePages(kept.places.data(), most * sizeof(OldNodeSet::Place));
    } catch (const std::bad_alloc&) {
    }
    FirstOfEachKey<std::uint64_t> addresses(most);
    // Only the parts that the reads fill are ever touched, so a small file costs little.
    constexpr std::size_t chunkBytes = recordsPerChunk * sizeof(OldNodeRecord);
    const auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(chunkBytes);
    const auto keys = std::make_unique_for_overwrite<std::uint64_t[]>(recordsPerChunk);  // of the chunk's records
    for (;;) {
        // A short count comes only at the end of the file (or at a failed read, which the caller
        // tells); its last piece is a record cut short, taken when its address is whole.
        const std::size_t got = std::fread(chunk.get(), 1, chunkBytes, in);
        std::size_t count = 0;
        for (std::size_t offset = 0; offset + sizeof(NetAddress) <= got; offset += sizeof(OldNodeRecord)) {
            NetAddress address{};
            std::memcpy(&address, chunk.get() + offset, sizeof address);
            keys[count++] = addressOrderKey(address);
        }
        // The set's slots are read this many records ahead, so that their waits for memory overlap.
        constexpr std::size_t lookAhead = 8;
        for (std::size_t i = 0; i < count; ++i) {
            if (i + lookAhead < count) {
                addresses.prefetch(keys[i + lookAhead]);
            }
            const std::size_t offset = i * sizeof(OldNodeRecord);
            const std::uint64_t key = keys[i];
            const std::size_t held = std::min(sizeof(OldNodeRecord), got - offset);
            if (!addresses.isFirst(key, kept.places.size(), [&](std::size_t k) { return kept.places[k].key; })) {
                if (repeated && held == sizeof(OldNodeRecord)) {
                    NetAddress address{};
                    std::memcpy(&address, chunk.get() + offset, sizeof address);
                    repeated(kept.wholeRecords + i + 1, address);
                }
                continue;
            }
            OldNodeSet::OldBytes bytes;  // every byte set here, without clearing it first
            std::copy_n(chunk.get() + offset, held, bytes.begin());
            std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(held), bytes.end(), std::uint8_t{0});
            kept.old.push_back(bytes);
            kept.places.push_back({key, kept.places.size()});
            kept.lastHeld = held;
        }
        kept.wholeRecords += got / sizeof(OldNodeRecord);
        if (got < chunkBytes) {
            const std::size_t piece = got % sizeof(OldNodeRecord);
            // A record cut short whose address came before is dropped, as bytes that make no record.
            if (piece >= sizeof(NetAddress) && kept.lastHeld < sizeof(OldNodeRecord)) {
                kept.damage.recordsCutShort = 1;
            } else if (piece != 0) {
                kept.damage.trailingBytes = piece;
            }
            if (piece != 0) {
                kept.damagePlace = {kept.wholeRecords * sizeof(OldNodeRecord), kept.wholeRecords + 1, piece};
            }
            return kept;
        }
    }
}

void sortOldNodeSet(OldNodeSet& kept)
{
    // No two keys are equal by now, so any sort gives the one order.
    auto byKey = [](const OldNodeSet::Place& a, const OldNodeSet::Place& b) { return a.key < b.key; };
    if (!std::is_sorted(kept.places.begin(), kept.places.end(), byKey)) {
        radixSortByKey(kept.places);  // linear, where a comparison sort of millions costs more
    }
    assert(kept.places.size() == kept.old.size());
    assert(std::adjacent_find(kept.places.begin(), kept.places.end(),
                              [](const auto& a, const auto& b) { return a.key >= b.key; }) == kept.places.end());
}

namespace {

// Converts the kept records, from `from` on in address order, into `block` until it is full or
// the records are done; returns how many were converted.
std::size_t convertBlock(const OldNodeSet& kept, std::size_t from, const NodeRecord& defaults, std::vector<NodeRecord>& block)
{
    // The old records are read in address order, so at random: their reads are started this many
    // records ahead, so that their waits for memory overlap.
    constexpr std::size_t readAhead = 16;
    const std::size_t count = std::min(block.size(), kept.places.size() - from);
    for (std::size_t i = 0; i < count; ++i) {
        if (from + i + readAhead < kept.places.size()) {
            const std::uint8_t* ahead = kept.old[kept.places[from + i + readAhead].position].data();
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + sizeof(OldNodeRecord) - 1);
        }
        const std::size_t position = kept.places[from + i].position;
        const std::size_t held = position + 1 == kept.old.size() ? kept.lastHeld : sizeof(OldNodeRecord);
        block[i] = defaults;
        convertOldNodeRecord(std::span<const std::uint8_t>(kept.old[position]).first(held), block[i]);
    }
    return count;
}

}  // namespace

bool writeConvertedNodes(const OldNodeSet& kept, std::uint8_t flavour, std::FILE* out, const std::function<void()>& afterBlock)
{
    const NodeRecord defaults = nodeRecordDefaults(flavour);
    std::vector<NodeRecord> block(std::min(recordsPerBlock, kept.places.size()));
    for (std::size_t done = 0; done < kept.places.size();) {
        const std::size_t count = convertBlock(kept, done, defaults, block);
        if (std::fwrite(block.data(), sizeof(NodeRecord), count, out) != count) {
            return false;
        }
        done += count;
        if (afterBlock) {
            afterBlock();
        }
    }
    return true;
}

NodeList nodeListOf(const OldNodeSet& kept, std::uint8_t flavour)
{
    const NodeRecord defaults = nodeRecordDefaults(flavour);
    std::vector<NodeRecord> records(kept.places.size());
    convertBlock(kept, 0, defaults, records);
    // In strict address order, so the list takes the records over as they stand.
    return nodeListOf(std::move(records));
}

OldNodeSet readOldNodeSet(ReadReport& report)
{
    return readDataFile(oldNodeDatabaseName, report, [](std::FILE* in, std::uint64_t size, InputDamage& damage) {
        OldNodeSet kept = readOldNodeSet(in, size);
        damage = kept.damage;
        return kept;
    });
}

NodeList loadOldNodeDatabase()
{
    ReadReport ignored;
    return loadOldNodeDatabase(ignored, configuredFlavour(currentConfig()));
}

NodeList loadOldNodeDatabase(ReadReport& report)
{
    return loadOldNodeDatabase(report, configuredFlavour(currentConfig()));
}

NodeList loadOldNodeDatabase(ReadReport& report, std::uint8_t flavour)
{
    OldNodeSet kept = readOldNodeSet(report);
    if (!report.outcome) {
        return {};
    }
    try {
        sortOldNodeSet(kept);
        return nodeListOf(kept, flavour);
    } catch (const std::bad_alloc&) {
        report.outcome = notEnoughMemory();
        return {};
    }
}

NodeList loadOldNodeDatabase(std::FILE* file)
{
    return loadOldNodeDatabase(file, configuredFlavour(currentConfig()));
}

NodeList loadOldNodeDatabase(std::FILE* file, std::uint8_t flavour)
{
    OldNodeSet kept = readOldNodeSet(file, bytesLeftIn(file));
    sortOldNodeSet(kept);
    return nodeListOf(kept, flavour);
}

}  // namespace zumgrade
