#include "nodes/old_node_database.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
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

NodeList loadOldNodeDatabase()
{
    FilePtr file = openForReading(oldNodeDatabaseName);
    if (!file) {
        return {};
    }
    return loadOldNodeDatabase(file.get());
}

NodeList loadOldNodeDatabase(std::FILE* file)
{
    NodeList list;
    // The whole file is read at once; each record is converted where it lies.
    const std::vector<std::uint8_t> bytes = readWholeFile<std::uint8_t>(file);

    // Every record whose address the file holds whole, a last one cut short included.
    struct Place {
        std::uint64_t key;
        std::size_t offset;
    };
    std::vector<Place> places;
    places.reserve(bytes.size() / sizeof(OldNodeRecord) + 1);
    for (std::size_t offset = 0; offset + sizeof(NetAddress) <= bytes.size(); offset += sizeof(OldNodeRecord)) {
        NetAddress address{};
        std::memcpy(&address, bytes.data() + offset, sizeof address);
        places.push_back({nodeOrderKey(address), offset});
    }

    // Taken in address order, every record joins the list at its tail, and out-of-order input
    // costs one sort instead of a search per record. The sort is stable, so of several records
    // with the same address the first in the file comes first and stays, as in file order.
    auto byKey = [](const Place& a, const Place& b) { return a.key < b.key; };
    if (!std::is_sorted(places.begin(), places.end(), byKey)) {
        std::stable_sort(places.begin(), places.end(), byKey);
    }

    // The defaults depend only on the configuration, which does not change while loading. Each
    // record is converted straight into its place; of equal addresses only the first is taken.
    const NodeRecord defaults = nodeRecordDefaults();
    const std::span<const std::uint8_t> fileBytes(bytes);
    std::vector<NodeRecord> records;
    records.reserve(places.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (i > 0 && places[i].key == places[i - 1].key) {
            continue;
        }
        NodeRecord& record = records.emplace_back(defaults);
        const std::size_t held = std::min(sizeof(OldNodeRecord), bytes.size() - places[i].offset);
        convertOldNodeRecord(fileBytes.subspan(places[i].offset, held), record);
    }
    // In strict order by now, so the list takes the records over as they stand.
    list = nodeListOf(std::move(records));
    return list;
}

}  // namespace zumgrade
