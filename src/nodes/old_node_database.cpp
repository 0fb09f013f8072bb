#include "nodes/old_node_database.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <span>
#include <numeric>
#include <utility>
#include <vector>

#include "nodes/old_node_record.h"
#include "platform/data_file.h"

namespace zumgrade {

namespace {

// Copies into `to` the part of an old field that the file held: `held` bytes of the old record
// were read, and the field starts at `oldOffset` in it. The rest of `to` stays as it was.
template <std::size_t N>
void takeHeldBytes(Bytes<N>& to, const Bytes<N>& from, std::size_t oldOffset, std::size_t held)
{
    if (held > oldOffset) {
        std::copy_n(from.begin(), std::min(N, held - oldOffset), to.begin());
    }
}

// Copies the text of `from` with its terminator, at most 26 characters and the terminator; a
// text without a terminator in its first 26 bytes is cut there.
void copyLetterSet(Bytes<27>& to, const Bytes<27>& from)
{
    const auto* end = std::find(from.begin(), from.end() - 1, std::uint8_t{0});
    auto* terminator = std::copy(from.begin(), end, to.begin());
    *terminator = 0;
}

// Moves the fields of one old record into `record`. `oldBytes` is as much of the old record as
// the file holds, from its whole address (20 bytes) to the whole record (98 bytes); the fields or
// parts of fields beyond it keep what `record` held. The result is that of reading the old
// fields one by one in file order until the file ends.
void convertOldNodeRecord(std::span<const std::uint8_t> oldBytes, NodeRecord& record)
{
    OldNodeRecord old{};
    std::memcpy(&old, oldBytes.data(), oldBytes.size());
    const std::size_t count = oldBytes.size();

    record.address = old.address;
    takeHeldBytes(record.letterSet1, old.letterSet1, offsetof(OldNodeRecord, letterSet1), count);
    takeHeldBytes(record.letterSet2, old.letterSet2, offsetof(OldNodeRecord, letterSet2), count);
    record.text128.fill(0);
    takeHeldBytes(record.bytes10, old.bytes10, offsetof(OldNodeRecord, bytes10), count);
    record.text30.fill(0);
    takeHeldBytes(record.bytes3, old.bytes3, offsetof(OldNodeRecord, bytes3), count);

    const bool flagHeld = count > offsetof(OldNodeRecord, letterFlag);
    if (!flagHeld || old.letterFlag[0] != 0) {
        copyLetterSet(record.letterSet3, record.letterSet1);
    } else {
        record.letterSet3[0] = 0;
    }

    takeHeldBytes(record.settings, old.settings, offsetof(OldNodeRecord, settings), count);
    // The last four bytes of the old record are not used.
}

}  // namespace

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

// A set of address keys, open addressing in one flat table: no allocation per key.
class KeySet {
public:
    // True when `key` was not in the set; it is then added.
    bool insert(std::uint64_t key)
    {
        if (key == emptySlot) {
            return !std::exchange(hasEmptySlotKey_, true);
        }
        if (2 * (used_ + 1) > slots_.size()) {
            grow();
        }
        for (std::size_t i = slotOf(key);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i] == key) {
                return false;
            }
            if (slots_[i] == emptySlot) {
                slots_[i] = key;
                ++used_;
                return true;
            }
        }
    }

private:
    static constexpr std::uint64_t emptySlot = 0;

    std::size_t slotOf(std::uint64_t key) const
    {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift_);
    }

    void grow()
    {
        std::vector<std::uint64_t> old = std::exchange(slots_, std::vector<std::uint64_t>(std::max<std::size_t>(64, 2 * slots_.size()), emptySlot));
        shift_ = 64 - static_cast<unsigned>(std::countr_zero(slots_.size()));
        used_ = 0;
        for (const std::uint64_t key : old) {
            if (key != emptySlot) {
                insert(key);
            }
        }
    }

    std::vector<std::uint64_t> slots_;  // a power of two in size, at most half full
    unsigned shift_ = 64;
    std::size_t used_ = 0;
    bool hasEmptySlotKey_ = false;
};

// The first record of each address, in file order, with the address keys beside them.
struct KeptRecords {
    std::vector<NodeRecord> records;
    std::vector<std::uint64_t> keys;  // keys[i] is the key of records[i]
};

// Tells whether an address comes for the first time. Addresses that keep rising, as in a file
// written in order, cost one comparison each; the first one out of order brings in a set of the
// keys of all records kept.
class FirstOfEachAddress {
public:
    bool isFirst(std::uint64_t key, const KeptRecords& kept)
    {
        if (inOrder_) {
            if (kept.keys.empty() || key > kept.keys.back()) {
                return true;
            }
            if (key == kept.keys.back()) {
                return false;
            }
            inOrder_ = false;
            for (const std::uint64_t seen : kept.keys) {
                seen_.insert(seen);
            }
        }
        return seen_.insert(key);
    }

private:
    bool inOrder_ = true;
    KeySet seen_;
};

// Puts the records into ascending key order in place: each cycle of the rearrangement is followed
// with one record set aside, so that no second vector of records is needed.
void sortInPlace(KeptRecords& kept)
{
    std::vector<std::size_t> sources(kept.keys.size());
    std::iota(sources.begin(), sources.end(), std::size_t{0});
    std::sort(sources.begin(), sources.end(), [&](std::size_t a, std::size_t b) { return kept.keys[a] < kept.keys[b]; });
    std::vector<NodeRecord>& records = kept.records;
    for (std::size_t start = 0; start < records.size(); ++start) {
        if (sources[start] == start) {
            continue;  // in place already, or done as part of an earlier cycle
        }
        const NodeRecord aside = records[start];
        std::size_t place = start;
        while (sources[place] != start) {
            const std::size_t from = sources[place];
            records[place] = records[from];
            sources[place] = place;
            place = from;
        }
        records[place] = aside;
        sources[place] = place;
    }
}

constexpr std::size_t recordsPerChunk = 4096;

// The records of the stream, the first of each address in file order.
KeptRecords readFirstOfEachAddress(std::FILE* in, std::uint64_t fileSize)
{
    KeptRecords kept;
    // Room for every record the file can hold, so that the records are never moved as they come;
    // only what is filled takes memory. Where even the room cannot be had, the vectors grow.
    try {
        const auto most = static_cast<std::size_t>(fileSize / sizeof(OldNodeRecord) + 1);
        kept.records.reserve(most);
        kept.keys.reserve(most);
    } catch (const std::bad_alloc&) {
    }
    // The defaults depend only on the configuration, which does not change while loading.
    const NodeRecord defaults = nodeRecordDefaults();
    FirstOfEachAddress addresses;
    std::vector<std::uint8_t> chunk(recordsPerChunk * sizeof(OldNodeRecord));
    for (;;) {
        // A short count comes only at the end of the file (or at a failed read, which the caller
        // tells); its last piece is a record cut short, taken when its address is whole.
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), in);
        for (std::size_t offset = 0; offset + sizeof(NetAddress) <= got; offset += sizeof(OldNodeRecord)) {
            NetAddress address{};
            std::memcpy(&address, chunk.data() + offset, sizeof address);
            const std::uint64_t key = nodeOrderKey(address);
            if (!addresses.isFirst(key, kept)) {
                continue;
            }
            NodeRecord& record = kept.records.emplace_back(defaults);
            kept.keys.push_back(key);
            const std::size_t held = std::min(sizeof(OldNodeRecord), got - offset);
            convertOldNodeRecord(std::span<const std::uint8_t>(chunk).subspan(offset, held), record);
        }
        if (got < chunk.size()) {
            return kept;
        }
    }
}

}  // namespace

NodeList loadOldNodeDatabase()
{
    ReadReport ignored;
    return loadOldNodeDatabase(ignored);
}

NodeList loadOldNodeDatabase(ReadReport& report)
{
    const InputFile file = openForReading(oldNodeDatabaseName);
    if (!file) {
        report = {file.openOutcome(), std::nullopt};
        return {};
    }
    report.source = file.attributes();
    try {
        KeptRecords kept = readFirstOfEachAddress(file.get(), file.size());
        report.outcome = file.readOutcome();
        if (!report.outcome) {
            return {};
        }
        // No two records share an address by now. Once in address order, the list takes the
        // records over as they stand.
        if (!std::is_sorted(kept.keys.begin(), kept.keys.end())) {
            sortInPlace(kept);
        }
        kept.keys = {};
        return nodeListOf(std::move(kept.records));
    } catch (const std::bad_alloc&) {
        report.outcome = notEnoughMemory();
        return {};
    }
}

}  // namespace zumgrade
