// A writer of the old (1.10) area database layout, for test fixtures and sample data.
//
// It is written from the layout alone and shares no code with the module that reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "address/net_address.h"
#include "platform/little_endian.h"

namespace zumgrade::test {

// The 396-byte image of an old area record.
struct OldAreaImage {
    Bytes<21> tag;
    Bytes<21> text21;
    Bytes<80> text80a;
    Bytes<80> text80b;
    Bytes<80> filesListFormat;
    Bytes<80> filesListName;
    Bytes<8> switches;
    le16 values[3];
    le16 oldValues[10];  // the old layout's last 20 bytes
};
static_assert(sizeof(OldAreaImage) == 396);
static_assert(offsetof(OldAreaImage, tag) == 0);
static_assert(offsetof(OldAreaImage, text21) == 21);
static_assert(offsetof(OldAreaImage, text80a) == 42);
static_assert(offsetof(OldAreaImage, text80b) == 122);
static_assert(offsetof(OldAreaImage, filesListFormat) == 202);
static_assert(offsetof(OldAreaImage, filesListName) == 282);
static_assert(offsetof(OldAreaImage, switches) == 362);
static_assert(offsetof(OldAreaImage, values) == 370);
static_assert(offsetof(OldAreaImage, oldValues) == 376);

// One old area as the file holds it: the record and its addresses in stored order, repeats and all.
struct OldArea {
    OldAreaImage image{};
    std::vector<NetAddress> links;
};

// The old file's bytes: each record's image, then its list (a marker byte 1 and the 20-byte address
// per entry, a byte 0 at the end).
std::vector<std::uint8_t> oldAreaFileBytes(const std::vector<OldArea>& areas);

// Puts `text` into the field from its first byte and zeroes the rest; a text of the field's full
// width is stored without a NUL. Longer texts are cut to the field.
template <std::size_t N>
void setText(Bytes<N>& field, std::string_view text)
{
    field.fill(0);
    for (std::size_t i = 0; i < N && i < text.size(); ++i) {
        field[i] = static_cast<std::uint8_t>(text[i]);
    }
}

}  // namespace zumgrade::test
