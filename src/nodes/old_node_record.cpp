#include "nodes/old_node_record.h"

#include <algorithm>
#include <cstring>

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

void convertOldNodeRecord(std::span<const std::uint8_t> oldBytes, NodeRecord& record)
{
    const std::size_t count = oldBytes.size();
    OldNodeRecord old;  // every byte set here, without clearing it first
    std::memcpy(&old, oldBytes.data(), count);
    std::memset(reinterpret_cast<std::uint8_t*>(&old) + count, 0, sizeof old - count);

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

}  // namespace zumgrade
