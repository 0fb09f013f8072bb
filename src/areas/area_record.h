// The area record: one file-echo area with its settings and the nodes linked to it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "address/address_list.h"
#include "platform/little_endian.h"
#include "platform/record_fields.h"

namespace zumgrade {

// The 396-byte image of an area record, as the area database holds it. Only `tag` is interpreted;
// every other field is carried from file to memory to file unchanged.
struct AreaImage {
    Bytes<21> tag;              // NUL-terminated (or filling all 21 bytes); the key of the area list
    Bytes<21> text21;
    Bytes<80> text80a;
    Bytes<80> text80b;
    Bytes<80> filesListFormat;  // line template of the area's file list
    Bytes<80> filesListName;    // name of the area's file list
    Bytes<8> switches;          // eight one-byte settings
    le16 values[3];             // three 16-bit settings
    LinkSlot links;             // the list itself follows the record in the file
    Bytes<8> reserved;          // carried, never interpreted
    LinkSlot next;
    LinkSlot previous;
};
static_assert(sizeof(AreaImage) == 396);
static_assert(offsetof(AreaImage, tag) == 0);
static_assert(offsetof(AreaImage, text21) == 21);
static_assert(offsetof(AreaImage, text80a) == 42);
static_assert(offsetof(AreaImage, text80b) == 122);
static_assert(offsetof(AreaImage, filesListFormat) == 202);
static_assert(offsetof(AreaImage, filesListName) == 282);
static_assert(offsetof(AreaImage, switches) == 362);
static_assert(offsetof(AreaImage, values) == 370);
static_assert(offsetof(AreaImage, links) == 376);
static_assert(offsetof(AreaImage, reserved) == 380);
static_assert(offsetof(AreaImage, next) == 388);
static_assert(offsetof(AreaImage, previous) == 392);

// The fields of the image in file order (see platform/record_fields.h).
template <typename Visit>
void forEachField(const AreaImage& image, Visit&& visit)
{
    visit("tag", FieldKind::text, image.tag);
    visit("text21", FieldKind::text, image.text21);
    visit("text80a", FieldKind::text, image.text80a);
    visit("text80b", FieldKind::text, image.text80b);
    visit("filesListFormat", FieldKind::text, image.filesListFormat);
    visit("filesListName", FieldKind::text, image.filesListName);
    visit("switches", FieldKind::numbers, image.switches);
    visit("values", FieldKind::numbers, image.values);
    visit("links", FieldKind::link, image.links);
    visit("reserved", FieldKind::bytes, image.reserved);
    visit("next", FieldKind::link, image.next);
    visit("previous", FieldKind::link, image.previous);
}

// An area in memory: its image and the list of the nodes linked to it, which it owns. The three
// link slots of the image stay zero in memory: the list lives in `links`, and an area's neighbours
// are those of the area list that holds it.
struct AreaRecord {
    AreaImage image{};
    AddressList links;
};

// The tag as text: its bytes up to the first NUL, or all 21 when it has none.
std::string areaTag(const AreaImage& image);

// A new area in no list: all bytes zero but for the file-list texts given (each copied with its
// NUL) and switches[4] and switches[6], which are 1; no links.
std::unique_ptr<AreaRecord> newArea(const Bytes<80>& filesListFormat, const Bytes<80>& filesListName);

// The same with the file-list texts of globalConfig.
std::unique_ptr<AreaRecord> newAreaFromConfig();

}  // namespace zumgrade
