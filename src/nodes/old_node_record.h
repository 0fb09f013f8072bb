// The node record of the old (1.10) layout, as the old node database holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "address/net_address.h"
#include "nodes/node_record.h"
#include "platform/little_endian.h"
#include "platform/record_fields.h"

namespace zumgrade {

// The 98-byte image of an old node record. The old file holds such records back to back.
struct OldNodeRecord {
    NetAddress address;
    Bytes<27> letterSet1;
    Bytes<27> letterSet2;
    Bytes<10> bytes10;
    Bytes<3> bytes3;
    Bytes<1> letterFlag;  // not zero: the new letterSet3 is a copy of letterSet1; zero: it is empty
    Bytes<6> settings;    // the six settings bytes of the new record, in the same order
    le16 unused1;         // not used
    le16 unused2;         // not used
};
static_assert(sizeof(OldNodeRecord) == 98);
static_assert(offsetof(OldNodeRecord, address) == 0);
static_assert(offsetof(OldNodeRecord, letterSet1) == 20);
static_assert(offsetof(OldNodeRecord, letterSet2) == 47);
static_assert(offsetof(OldNodeRecord, bytes10) == 74);
static_assert(offsetof(OldNodeRecord, bytes3) == 84);
static_assert(offsetof(OldNodeRecord, letterFlag) == 87);
static_assert(offsetof(OldNodeRecord, settings) == 88);
static_assert(offsetof(OldNodeRecord, unused1) == 94);
static_assert(offsetof(OldNodeRecord, unused2) == 96);

// The fields of the image in file order (see platform/record_fields.h).
template <typename Visit>
void forEachField(const OldNodeRecord& record, Visit&& visit)
{
    visit("address", FieldKind::address, record.address);
    visit("letterSet1", FieldKind::text, record.letterSet1);
    visit("letterSet2", FieldKind::text, record.letterSet2);
    visit("bytes10", FieldKind::bytes, record.bytes10);
    visit("bytes3", FieldKind::bytes, record.bytes3);
    visit("letterFlag", FieldKind::numbers, record.letterFlag);
    visit("settings", FieldKind::numbers, record.settings);
    visit("unused1", FieldKind::numbers, record.unused1);
    visit("unused2", FieldKind::numbers, record.unused2);
}

// Moves the fields of one old record into `record`. `oldBytes` is as much of the old record as
// the file holds, from its whole address (20 bytes) to the whole record (98 bytes); the fields or
// parts of fields beyond it keep what `record` held (the defaults of a new record, in the run).
// The result is that of reading the old fields one by one in file order until the file ends.
void convertOldNodeRecord(std::span<const std::uint8_t> oldBytes, NodeRecord& record);

// What the conversion drops of an old node record: the exact value of its letterFlag, of which
// only zero or not zero counts, and its last four bytes.
struct OldNodeDropped {
    std::uint8_t letterFlag = 0;
    Bytes<4> unused{};
};
OldNodeDropped droppedFields(const OldNodeRecord& old);

// The old record that converts back into `record` when the conversion starts from `defaults`
// (the defaults of a new record, as the run makes them). Every field goes back to its old place.
// letterFlag is not zero when letterSet3 is what a non-zero flag makes of letterSet1, zero when it
// is what a zero flag makes (where no flag makes it byte for byte, the one that makes its text);
// `kept`, the dropped fields of the old record the node was converted from, when given, gives the
// last four bytes and the flag's exact value where that value converts to the same letterSet3.
// text128 and text30 have no place in the old layout and are not carried.
OldNodeRecord downgradeNodeRecord(const NodeRecord& record, const NodeRecord& defaults, const OldNodeDropped* kept);

}  // namespace zumgrade
