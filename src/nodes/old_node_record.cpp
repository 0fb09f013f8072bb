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

// letterSet3 as a letterFlag gives it: not zero, a copy of letterSet1's text; zero, the empty
// text. The bytes behind the text keep what `letterSet3` held.
void convertLetterFlag(std::uint8_t letterFlag, const Bytes<27>& letterSet1, Bytes<27>& letterSet3)
{
    if (letterFlag != 0) {
        copyLetterSet(letterSet3, letterSet1);
    } else {
        letterSet3[0] = 0;
    }
}

bool sameText(const Bytes<27>& a, const Bytes<27>& b)
{
    const auto aEnd = std::find(a.begin(), a.end(), std::uint8_t{0});
    const auto bEnd = std::find(b.begin(), b.end(), std::uint8_t{0});
    return std::equal(a.begin(), aEnd, b.begin(), bEnd);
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

    // A flag that the file does not hold counts as not zero.
    const bool flagHeld = count > offsetof(OldNodeRecord, letterFlag);
    convertLetterFlag(flagHeld ? old.letterFlag[0] : 1, record.letterSet1, record.letterSet3);

    takeHeldBytes(record.settings, old.settings, offsetof(OldNodeRecord, settings), count);
    // The last four bytes of the old record are not used.
}

OldNodeDropped droppedFields(const OldNodeRecord& old)
{
    OldNodeDropped dropped;
    dropped.letterFlag = old.letterFlag[0];
    dropped.unused = {old.unused1.bytes[0], old.unused1.bytes[1], old.unused2.bytes[0], old.unused2.bytes[1]};
    return dropped;
}

OldNodeRecord downgradeNodeRecord(const NodeRecord& record, const NodeRecord& defaults, const OldNodeDropped* kept)
{
    OldNodeRecord old{};
    old.address = record.address;
    old.letterSet1 = record.letterSet1;
    old.letterSet2 = record.letterSet2;
    old.bytes10 = record.bytes10;
    old.bytes3 = record.bytes3;
    old.settings = record.settings;

    // The flag whose letterSet3 is the record's, byte for byte: the kept one first, so that its
    // exact value comes back. Where none is, the one that gives at least the record's text.
    const auto gives = [&](std::uint8_t letterFlag) {
        Bytes<27> letterSet3 = defaults.letterSet3;
        convertLetterFlag(letterFlag, record.letterSet1, letterSet3);
        return letterSet3;
    };
    const std::uint8_t nonZero = kept != nullptr && kept->letterFlag != 0 ? kept->letterFlag : 1;
    const bool nonZeroFits = gives(nonZero) == record.letterSet3;
    const bool zeroFits = gives(0) == record.letterSet3;  // both fit when letterSet1 is empty
    const bool keptZero = kept != nullptr && kept->letterFlag == 0;
    if (nonZeroFits && !(keptZero && zeroFits)) {
        old.letterFlag[0] = nonZero;
    } else if (zeroFits) {
        old.letterFlag[0] = 0;
    } else {
        old.letterFlag[0] = sameText(gives(nonZero), record.letterSet3) ? nonZero : 0;
    }

    const OldNodeDropped dropped = kept != nullptr ? *kept : OldNodeDropped{};
    old.unused1.bytes = {dropped.unused[0], dropped.unused[1]};
    old.unused2.bytes = {dropped.unused[2], dropped.unused[3]};
    return old;
}

}  // namespace zumgrade
