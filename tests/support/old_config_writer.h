// A writer of configuration files in the 1.10 layout, for tests and sample data.
//
// The caller fills a model of the old file (the record image, the address list, the chain of items)
// and gets back the exact bytes of the file. Everything is written as given, also bytes that a
// reader is meant to ignore, so that a test can check that they are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "address/net_address.h"
#include "platform/little_endian.h"

namespace zumgrade::test {

// One of the ten 338-byte slots of the old record.
struct OldConfigSlot {
    le16 slotWord;        // dropped by the conversion
    Bytes<336> slotData;  // carried
};
static_assert(sizeof(OldConfigSlot) == 338);
static_assert(offsetof(OldConfigSlot, slotData) == 2);

// The 5260-byte record image of the old configuration file.
struct OldConfigImage {
    le16 versionMajor;
    le16 versionMinor;  // 2 in a file of this layout
    le16 oldWords[3];   // dropped by the conversion
    Bytes<80> filesListFormat;
    Bytes<80> filesListName;
    Bytes<1> flag;      // non-zero: the new switches[1] is 1; zero: it is 2
    Bytes<7> switches;  // the new switches[2] to switches[8]
    Bytes<662> settingsBlock;
    Bytes<320> textFiles;  // unknTextFile, passTextFile, otherText, helpTextFile
    Bytes<720> settingsBlock2;
    OldConfigSlot slots[10];
};
static_assert(sizeof(OldConfigImage) == 5260);
static_assert(offsetof(OldConfigImage, versionMinor) == 2);
static_assert(offsetof(OldConfigImage, oldWords) == 4);
static_assert(offsetof(OldConfigImage, filesListFormat) == 10);
static_assert(offsetof(OldConfigImage, filesListName) == 90);
static_assert(offsetof(OldConfigImage, flag) == 170);
static_assert(offsetof(OldConfigImage, switches) == 171);
static_assert(offsetof(OldConfigImage, settingsBlock) == 178);
static_assert(offsetof(OldConfigImage, textFiles) == 840);
static_assert(offsetof(OldConfigImage, settingsBlock2) == 1160);
static_assert(offsetof(OldConfigImage, slots) == 1880);

// The 96-byte image of an old item.
struct OldConfigItem {
    Bytes<94> itemData;  // carried
    Bytes<2> oldLink;    // dropped by the conversion
};
static_assert(sizeof(OldConfigItem) == 96);
static_assert(offsetof(OldConfigItem, oldLink) == 94);

struct OldConfigFile {
    OldConfigImage image{};
    std::vector<NetAddress> addresses;  // written in this order, each behind a marker byte 1
    std::vector<OldConfigItem> items;   // written in this order, each behind `itemMarker`
    std::uint8_t itemMarker = 1;        // any non-zero byte announces an item
};

// A model of version 1.2 with every other byte zero, no addresses and no items.
OldConfigFile emptyOldConfig();

// The bytes of the file: the record image, the address list ending with a byte 0, the items, a
// byte 0. The record with no addresses and no items makes 5262 bytes.
std::vector<std::uint8_t> oldConfigBytes(const OldConfigFile& model);

}  // namespace zumgrade::test
