#include "nodes/old_node_database.h"

#include <algorithm>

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

}  // namespace

int readOldNodeRecord(std::FILE* file, NodeRecord& record)
{
    // One read of the whole old record; the moves below take only the bytes that it delivered,
    // which gives the same record as reading field by field.
    OldNodeRecord old{};
    const std::size_t held = std::fread(&old, 1, sizeof old, file);
    if (held < sizeof old.address) {
        return 0;
    }

    record.address = old.address;
    takeHeldBytes(record.letterSet1, old.letterSet1, offsetof(OldNodeRecord, letterSet1), held);
    takeHeldBytes(record.letterSet2, old.letterSet2, offsetof(OldNodeRecord, letterSet2), held);
    record.text128.fill(0);
    takeHeldBytes(record.bytes10, old.bytes10, offsetof(OldNodeRecord, bytes10), held);
    record.text30.fill(0);
    takeHeldBytes(record.bytes3, old.bytes3, offsetof(OldNodeRecord, bytes3), held);

    const bool flagHeld = held > offsetof(OldNodeRecord, letterFlag);
    if (!flagHeld || old.letterFlag[0] != 0) {
        copyLetterSet(record.letterSet3, record.letterSet1);
    } else {
        record.letterSet3[0] = 0;
    }

    takeHeldBytes(record.settings, old.settings, offsetof(OldNodeRecord, settings), held);
    return 1;
}

NodeList loadOldNodeDatabase()
{
    NodeList list;
    FilePtr file = openForReading(oldNodeDatabaseName);
    if (!file) {
        return list;
    }
    // The defaults depend only on the configuration, which does not change while loading.
    const NodeRecord defaults = nodeRecordDefaults();
    NodeRecord record = defaults;
    while (readOldNodeRecord(file.get(), record) == 1) {
        addNodeInOrder(list, record);
        record = defaults;
    }
    return list;
}

}  // namespace zumgrade
