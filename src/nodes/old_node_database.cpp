#include "nodes/old_node_database.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <span>
#include <unordered_set>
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

// Tells whether an address comes for the first time. Addresses that keep rising, as in a file
// written in order, cost one comparison each; the first one out of order brings in a set of the
// keys of all records kept.
class FirstOfEachAddress {
public:
    bool isFirst(std::uint64_t key, const std::vector<NodeRecord>& kept)
    {
        if (inOrder_) {
            if (kept.empty() || key > last_) {
                last_ = key;
                return true;
            }
            if (key == last_) {
                return false;
            }
            inOrder_ = false;
            seen_.reserve(2 * kept.size());
            for (const NodeRecord& record : kept) {
                seen_.insert(nodeOrderKey(record.address));
            }
        }
        return seen_.insert(key).second;
    }

private:
    bool inOrder_ = true;
    std::uint64_t last_ = 0;
    std::unordered_set<std::uint64_t> seen_;
};

constexpr std::size_t recordsPerChunk = 4096;

// The records of the stream, the first of each address in file order.
std::vector<NodeRecord> readFirstOfEachAddress(std::FILE* in, std::uint64_t fileSize)
{
    std::vector<NodeRecord> kept;
    // Room for every record the file can hold, so that the records are never moved as they come;
    // only what is filled takes memory. Where even the room cannot be had, the vector grows.
    try {
        kept.reserve(static_cast<std::size_t>(fileSize / sizeof(OldNodeRecord) + 1));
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
            if (!addresses.isFirst(nodeOrderKey(address), kept)) {
                continue;
            }
            NodeRecord& record = kept.emplace_back(defaults);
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
        std::vector<NodeRecord> records = readFirstOfEachAddress(file.get(), file.size());
        report.outcome = file.readOutcome();
        if (!report.outcome) {
            return {};
        }
        // No two records share an address by now; the list puts them into address order.
        return nodeListOf(std::move(records));
    } catch (const std::bad_alloc&) {
        report.outcome = notEnoughMemory();
        return {};
    }
}

}  // namespace zumgrade
