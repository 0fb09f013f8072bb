// The global configuration record and the chain of configuration items.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "address/address_list.h"
#include "platform/little_endian.h"
#include "platform/record_fields.h"

namespace zumgrade {

// One of the ten 340-byte slots at the end of the record.
struct ConfigSlot {
    le32 slotWord;        // not interpreted
    Bytes<336> slotData;  // carried byte for byte; holds `letterSet` at slot offset 48
};
static_assert(sizeof(ConfigSlot) == 340);
static_assert(offsetof(ConfigSlot, slotData) == 4);
// `letterSet`, a 27-byte text, lies at slot offset 48, which is offset 44 of slotData.
inline constexpr std::size_t letterSetOffsetInSlotData = 44;
inline constexpr std::size_t letterSetWidth = 27;

// The fields of a slot in file order (see platform/record_fields.h).
template <typename Visit>
void forEachField(const ConfigSlot& slot, Visit&& visit)
{
    visit("slotWord", FieldKind::numbers, slot.slotWord);
    visit("letterSet", FieldKind::text,
          TextInside{std::span(slot.slotData).subspan(letterSetOffsetInSlotData, letterSetWidth)});
    visit("slotData", FieldKind::bytes, slot.slotData);
}

// The 5443-byte image of the configuration record, as the current configuration file holds it.
struct ConfigImage {
    le16 versionMajor;
    le16 versionMinor;
    LinkSlot addresses;         // in the file: no meaning; the list follows the record
    LinkSlot items;             // in the file: no meaning; the chain follows the address list
    Bytes<80> filesListFormat;  // line template of an area's file list; new areas take it
    Bytes<80> filesListName;    // name of an area's file list; new areas take it
    Bytes<9> switches;          // nine one-byte settings
    Bytes<662> settingsBlock;   // carried; begins with the text `defaultFlavour`
    Bytes<160> extensionBlock;  // carried
    Bytes<80> unknTextFile;
    Bytes<80> passTextFile;
    Bytes<80> otherText;
    Bytes<80> helpTextFile;
    Bytes<720> settingsBlock2;  // carried
    ConfigSlot slots[10];
};
static_assert(sizeof(ConfigImage) == 5443);
static_assert(offsetof(ConfigImage, versionMinor) == 2);
static_assert(offsetof(ConfigImage, addresses) == 4);
static_assert(offsetof(ConfigImage, items) == 8);
static_assert(offsetof(ConfigImage, filesListFormat) == 12);
static_assert(offsetof(ConfigImage, filesListName) == 92);
static_assert(offsetof(ConfigImage, switches) == 172);
static_assert(offsetof(ConfigImage, settingsBlock) == 181);
static_assert(offsetof(ConfigImage, extensionBlock) == 843);
static_assert(offsetof(ConfigImage, unknTextFile) == 1003);
static_assert(offsetof(ConfigImage, passTextFile) == 1083);
static_assert(offsetof(ConfigImage, otherText) == 1163);
static_assert(offsetof(ConfigImage, helpTextFile) == 1243);
static_assert(offsetof(ConfigImage, settingsBlock2) == 1323);
static_assert(offsetof(ConfigImage, slots) == 2043);

// `defaultFlavour` is the text at the start of settingsBlock; its first byte is the flavour letter
// that every new node record takes.
inline std::uint8_t defaultFlavourLetter(const ConfigImage& image) { return image.settingsBlock[0]; }

// The fields of the image in file order (see platform/record_fields.h).
template <typename Visit>
void forEachField(const ConfigImage& image, Visit&& visit)
{
    visit("versionMajor", FieldKind::numbers, image.versionMajor);
    visit("versionMinor", FieldKind::numbers, image.versionMinor);
    visit("addresses", FieldKind::link, image.addresses);
    visit("items", FieldKind::link, image.items);
    visit("filesListFormat", FieldKind::text, image.filesListFormat);
    visit("filesListName", FieldKind::text, image.filesListName);
    visit("switches", FieldKind::numbers, image.switches);
    visit("defaultFlavour", FieldKind::text, TextInside{image.settingsBlock});
    visit("settingsBlock", FieldKind::bytes, image.settingsBlock);
    visit("extensionBlock", FieldKind::bytes, image.extensionBlock);
    visit("unknTextFile", FieldKind::text, image.unknTextFile);
    visit("passTextFile", FieldKind::text, image.passTextFile);
    visit("otherText", FieldKind::text, image.otherText);
    visit("helpTextFile", FieldKind::text, image.helpTextFile);
    visit("settingsBlock2", FieldKind::bytes, image.settingsBlock2);
    visit("slots", FieldKind::records, image.slots);
}

// One item of the configuration's chain: 94 carried bytes and a link slot.
struct ConfigItemImage {
    Bytes<94> itemData;
    LinkSlot next;  // in the file: no meaning
};
static_assert(sizeof(ConfigItemImage) == 98);
static_assert(offsetof(ConfigItemImage, next) == 94);

template <typename Visit>
void forEachField(const ConfigItemImage& item, Visit&& visit)
{
    visit("itemData", FieldKind::bytes, item.itemData);
    visit("next", FieldKind::link, item.next);
}

// The configuration in memory: the record image, the address list it owns and its items in
// chain order. (The chain is held as a sequence; each item's link slot is not used in memory.)
struct ConfigRecord {
    ConfigImage image{};
    AddressList addresses;
    std::vector<ConfigItemImage> items;
};

// The program's one configuration, all zero at start. The configuration module's loaders fill it
// and its writer writes it (tests set it up the same way); every other module only reads it,
// through currentConfig(), or better is handed the values it needs.
ConfigRecord& globalConfig();
const ConfigRecord& currentConfig();

// The configuration of an installation that has no configuration file yet: version 1.3, the
// default texts and switches, an empty address list and no items; every other byte zero.
ConfigRecord freshConfig();

}  // namespace zumgrade
