// The node record: one node's settings, keyed by its network address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "address/net_address.h"
#include "config/config_record.h"
#include "platform/little_endian.h"
#include "platform/record_fields.h"

namespace zumgrade {

// The 286-byte image of a node record, exactly as the node database holds it. Texts are
// NUL-terminated inside their fields; the bytes behind a terminator carry no meaning.
struct NodeRecord {
    NetAddress address;     // the key of the node list; do not change it while the record is listed
    Bytes<27> letterSet1;   // text of at most 26 characters
    Bytes<27> letterSet2;   // text of at most 26 characters
    Bytes<27> letterSet3;   // text of at most 26 characters
    Bytes<128> text128;     // text of at most 127 characters
    Bytes<10> bytes10;      // carried unchanged from the old layout
    Bytes<30> text30;       // text of at most 29 characters
    Bytes<3> bytes3;        // carried unchanged from the old layout
    Bytes<6> settings;      // settings[5] is the node's flavour letter
    LinkSlot next;          // the list keeps its own links: always zero in memory and on disk
    LinkSlot previous;
};
static_assert(sizeof(NodeRecord) == 286);
static_assert(offsetof(NodeRecord, address) == 0);
static_assert(offsetof(NodeRecord, letterSet1) == 20);
static_assert(offsetof(NodeRecord, letterSet2) == 47);
static_assert(offsetof(NodeRecord, letterSet3) == 74);
static_assert(offsetof(NodeRecord, text128) == 101);
static_assert(offsetof(NodeRecord, bytes10) == 229);
static_assert(offsetof(NodeRecord, text30) == 239);
static_assert(offsetof(NodeRecord, bytes3) == 269);
static_assert(offsetof(NodeRecord, settings) == 272);
static_assert(offsetof(NodeRecord, next) == 278);
static_assert(offsetof(NodeRecord, previous) == 282);

// The fields of the image in file order (see platform/record_fields.h).
template <typename Visit>
void forEachField(const NodeRecord& record, Visit&& visit)
{
    visit("address", FieldKind::address, record.address);
    visit("letterSet1", FieldKind::text, record.letterSet1);
    visit("letterSet2", FieldKind::text, record.letterSet2);
    visit("letterSet3", FieldKind::text, record.letterSet3);
    visit("text128", FieldKind::text, record.text128);
    visit("bytes10", FieldKind::bytes, record.bytes10);
    visit("text30", FieldKind::text, record.text30);
    visit("bytes3", FieldKind::bytes, record.bytes3);
    visit("settings", FieldKind::numbers, record.settings);
    visit("next", FieldKind::link, record.next);
    visit("previous", FieldKind::link, record.previous);
}

// A record holding the defaults of a new node: all zero, the three letter sets "A".."Z",
// settings[2] 1, settings[3] and settings[4] 'A', and settings[5] the flavour letter given.
NodeRecord nodeRecordDefaults(std::uint8_t flavour);

// The same with the flavour letter of the global configuration as it stands now.
NodeRecord nodeRecordDefaults();

// The flavour letter of a new node under `config`: the first byte of its defaultFlavour (0 when
// that text is empty).
std::uint8_t configuredFlavour(const ConfigRecord& config);

// The same defaults in a record of its own on the heap.
std::unique_ptr<NodeRecord> newNodeRecord();

}  // namespace zumgrade
