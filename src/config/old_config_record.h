// The record images of the configuration file in the 1.10 layout (zumek.c11).
//
// File form: the 5260-byte OldConfigImage; at 5260 the address list in its stream form; then the
// chain: a marker byte (0 ends it, any other byte announces an item) and a 96-byte OldConfigItem
// each.
#pragma once

#include <cstddef>
#include <span>

#include "config/config_record.h"
#include "platform/little_endian.h"
#include "platform/record_fields.h"

namespace zumgrade {

// One of the ten 338-byte slots of the old record.
struct OldConfigSlot {
    le16 slotWord;        // dropped by the conversion; the new slotWord is 0
    Bytes<336> slotData;  // the new slot's slotData, byte for byte
};
static_assert(sizeof(OldConfigSlot) == 338);
static_assert(offsetof(OldConfigSlot, slotData) == 2);
static_assert(sizeof(OldConfigSlot::slotData) == sizeof(ConfigSlot::slotData));

// The 5260-byte record image of the old configuration file.
struct OldConfigImage {
    le16 versionMajor;
    le16 versionMinor;  // 2 in a file of this layout; the new record carries it plus 1
    le16 oldWords[3];   // dropped; the new record has its two link slots there
    Bytes<80> filesListFormat;
    Bytes<80> filesListName;
    Bytes<1> flag;      // non-zero: the new switches[1] is 1; zero: it is 2
    Bytes<7> switches;  // the new switches[2] to switches[8]
    Bytes<662> settingsBlock;
    Bytes<80> unknTextFile;
    Bytes<80> passTextFile;
    Bytes<80> otherText;
    Bytes<80> helpTextFile;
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
static_assert(offsetof(OldConfigImage, unknTextFile) == 840);
static_assert(offsetof(OldConfigImage, passTextFile) == 920);
static_assert(offsetof(OldConfigImage, otherText) == 1000);
static_assert(offsetof(OldConfigImage, helpTextFile) == 1080);
static_assert(offsetof(OldConfigImage, settingsBlock2) == 1160);
static_assert(offsetof(OldConfigImage, slots) == 1880);
// The seven old switches and the flag fill the new switches but for switches[0].
static_assert(sizeof(OldConfigImage::flag) + sizeof(OldConfigImage::switches) + 1 == sizeof(ConfigImage::switches));

// The 96-byte image of an old item.
struct OldConfigItem {
    Bytes<94> itemData;  // the new item's itemData, byte for byte
    Bytes<2> oldLink;    // dropped; the new item has its link slot there
};
static_assert(sizeof(OldConfigItem) == 96);
static_assert(offsetof(OldConfigItem, oldLink) == 94);
static_assert(sizeof(OldConfigItem::itemData) == sizeof(ConfigItemImage::itemData));

// The fields of each image in file order (see platform/record_fields.h).
template <typename Visit>
void forEachField(const OldConfigSlot& slot, Visit&& visit)
{
    visit("slotWord", FieldKind::numbers, slot.slotWord);
    visit("letterSet", FieldKind::text,
          TextInside{std::span(slot.slotData).subspan(letterSetOffsetInSlotData, letterSetWidth)});
    visit("slotData", FieldKind::bytes, slot.slotData);
}

template <typename Visit>
void forEachField(const OldConfigImage& image, Visit&& visit)
{
    visit("versionMajor", FieldKind::numbers, image.versionMajor);
    visit("versionMinor", FieldKind::numbers, image.versionMinor);
    visit("oldWords", FieldKind::numbers, image.oldWords);
    visit("filesListFormat", FieldKind::text, image.filesListFormat);
    visit("filesListName", FieldKind::text, image.filesListName);
    visit("flag", FieldKind::numbers, image.flag);
    visit("switches", FieldKind::numbers, image.switches);
    visit("defaultFlavour", FieldKind::text, TextInside{image.settingsBlock});
    visit("settingsBlock", FieldKind::bytes, image.settingsBlock);
    visit("unknTextFile", FieldKind::text, image.unknTextFile);
    visit("passTextFile", FieldKind::text, image.passTextFile);
    visit("otherText", FieldKind::text, image.otherText);
    visit("helpTextFile", FieldKind::text, image.helpTextFile);
    visit("settingsBlock2", FieldKind::bytes, image.settingsBlock2);
    visit("slots", FieldKind::records, image.slots);
}

template <typename Visit>
void forEachField(const OldConfigItem& item, Visit&& visit)
{
    visit("itemData", FieldKind::bytes, item.itemData);
    visit("oldLink", FieldKind::link, item.oldLink);
}

}  // namespace zumgrade
