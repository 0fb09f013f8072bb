// The area record of the old (1.10) layout, as the old area database holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "areas/area_record.h"
#include "platform/little_endian.h"
#include "platform/record_fields.h"

namespace zumgrade {

// The 396-byte image of an old area record; the area's address list follows it in the file. Its
// fields up to `values` are those of the current record, at the same offsets.
struct OldAreaImage {
    Bytes<21> tag;
    Bytes<21> text21;
    Bytes<80> text80a;
    Bytes<80> text80b;
    Bytes<80> filesListFormat;
    Bytes<80> filesListName;
    Bytes<8> switches;
    le16 values[3];
    le16 oldValues[10];  // not carried into the current layout
};
static_assert(sizeof(OldAreaImage) == 396);
static_assert(offsetof(OldAreaImage, tag) == offsetof(AreaImage, tag));
static_assert(offsetof(OldAreaImage, text21) == offsetof(AreaImage, text21));
static_assert(offsetof(OldAreaImage, text80a) == offsetof(AreaImage, text80a));
static_assert(offsetof(OldAreaImage, text80b) == offsetof(AreaImage, text80b));
static_assert(offsetof(OldAreaImage, filesListFormat) == offsetof(AreaImage, filesListFormat));
static_assert(offsetof(OldAreaImage, filesListName) == offsetof(AreaImage, filesListName));
static_assert(offsetof(OldAreaImage, switches) == offsetof(AreaImage, switches));
static_assert(offsetof(OldAreaImage, values) == offsetof(AreaImage, values));
static_assert(offsetof(OldAreaImage, oldValues) == 376);

// The fields of the image in file order (see platform/record_fields.h).
template <typename Visit>
void forEachField(const OldAreaImage& image, Visit&& visit)
{
    visit("tag", FieldKind::text, image.tag);
    visit("text21", FieldKind::text, image.text21);
    visit("text80a", FieldKind::text, image.text80a);
    visit("text80b", FieldKind::text, image.text80b);
    visit("filesListFormat", FieldKind::text, image.filesListFormat);
    visit("filesListName", FieldKind::text, image.filesListName);
    visit("switches", FieldKind::numbers, image.switches);
    visit("values", FieldKind::numbers, image.values);
    visit("oldValues", FieldKind::numbers, image.oldValues);
}

// Converts one old record into `image`: `old` is as much of the old record as the file holds, from
// its whole tag (21 bytes) to the whole record. Its bytes 0 to 375 land where they stand; of a
// record cut short, the bytes the file does not hold stay as `image` had them (zero for a fresh
// image), and a 16-bit value cut in half is 0, as reading the old fields one by one gives. The
// old record's last 20 bytes have no place in the current one; the other fields are not touched.
void convertOldAreaRecord(std::span<const std::uint8_t> old, AreaImage& image);

// The old record's last 20 bytes, which the conversion drops.
using OldAreaDropped = Bytes<sizeof(OldAreaImage::oldValues)>;

// The old record that converts back into `image`: its bytes 0 to 375 where they stand, and the
// last 20 bytes from `kept` (those of the old record the area was converted from) when given,
// else zero. `reserved` has no place in the old layout and is not carried.
OldAreaImage downgradeAreaRecord(const AreaImage& image, const OldAreaDropped* kept);

// An address of an area's list that the conversion keeps: its addressOrderKey and its place among
// the addresses as stored.
struct LinkPlace {
    std::uint64_t key;
    std::size_t position;
};

// Of the `count` addresses of an area's list as stored at `addresses` (20 bytes each), those that
// the conversion keeps, into `kept`: in ascending order of their numbers, and of the addresses
// with the same four numbers the first one. Linear for addresses that come in ascending order.
void keptLinkPlaces(const std::uint8_t* addresses, std::size_t count, std::vector<LinkPlace>& kept);

}  // namespace zumgrade
