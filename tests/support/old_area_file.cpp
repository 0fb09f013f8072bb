/*
 * Joins each area's record image and the marked list of its addresses, area after area, into one
 * byte vector.
 */
#include "old_area_file.h"

#include "support/record_bytes.h"

namespace zumgrade::test {

std::vector<std::uint8_t> oldAreaFileBytes(const std::vector<OldArea>& areas)
{
    std::vector<std::uint8_t> bytes;
    for (const OldArea& area : areas) {
        appendImage(bytes, area.image);
        appendBytes(bytes, addressListBytes(area.links));
    }
    return bytes;
}

}  // namespace zumgrade::test
