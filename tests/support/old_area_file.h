// A writer of the old (1.10) area database layout, for test fixtures and sample data.
//
// It shares the record layout with the module that reads it, and no code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "address/net_address.h"
#include "areas/old_area_record.h"
#include "platform/little_endian.h"

namespace zumgrade::test {

// The record image is that of areas/old_area_record.h.
using zumgrade::OldAreaImage;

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
