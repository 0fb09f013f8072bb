// The reverse conversion of an area record and the links the conversion keeps of a list.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "address/net_address.h"
#include "areas/area_record.h"
#include "areas/old_area_record.h"
#include "support/record_bytes.h"

namespace zumgrade::test {
namespace {

TEST(AreaDowngrade, TheRecordGoesBackWhereItStandsWithTheKeptLastBytesOrZeros)
{
    // A patterned record, not zeros, lets a byte that was lost or moved show up.
    const AreaImage image = patternedRecord<AreaImage>(3);
    OldAreaDropped kept;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        kept[i] = static_cast<std::uint8_t>(200 + i);
    }
    for (const bool withKept : {false, true}) {
        SCOPED_TRACE(withKept);
        const ImageOf<OldAreaImage> old = imageOf(downgradeAreaRecord(image, withKept ? &kept : nullptr));
        const ImageOf<AreaImage> current = imageOf(image);
        // The first 376 bytes are laid out alike in both forms and must pass through unchanged.
        EXPECT_TRUE(std::equal(old.begin(), old.begin() + 376, current.begin()));
        for (std::size_t i = 376; i < old.size(); ++i) {
            // Byte i of the kept ones belongs at offset 376 + i. Given a null pointer, the
            // downgrade fills that part with zeros.
            EXPECT_EQ(old[i], withKept ? kept[i - 376] : 0) << i;
        }
        // Converted again, it gives the record back but for what the old layout has no place for.
        AreaImage again{};
        convertOldAreaRecord(old, again);
        // Only the shared 376 bytes can be compared, since the rest of the current record is not
        // in the old one.
        EXPECT_TRUE(std::equal(current.begin(), current.begin() + 376, imageOf(again).begin()));
    }
}

TEST(AreaDowngrade, TheLinksKeptAreTheFirstOfEachAddressInAscendingOrder)
{
    const NetAddress a = makeAddress(1, 2, 3, 0, "fidonet");
    const NetAddress b = makeAddress(1, 2, 4, 0);
    const NetAddress c = makeAddress(2, 1, 1, 5, "x");
    // This has the numbers of a, and so the same order key, since the key takes no notice of the
    // domain.
    const NetAddress aElsewhere = makeAddress(1, 2, 3, 0, "othernet");
    const NetAddress wild = makeAddress(-1, -1, -1, -1);
    struct Case {
        const char* what;
        std::vector<NetAddress> stored;
        std::vector<std::size_t> kept;  // places among the stored
    };
    // Kept places are listed in address order. For b, a, b the smallest is a at place 1, then b at
    // place 0, and the second b is dropped, giving 1, 0. For aElsewhere, c, a the last has the key
    // of the first and is dropped, whatever its domain.
    const Case cases[] = {
        {"none", {}, {}},
        {"ascending", {a, b, c}, {0, 1, 2}},
        {"descending", {c, b, a}, {2, 1, 0}},
        {"a repeat", {b, a, b}, {1, 0}},
        {"the same numbers in another domain", {aElsewhere, c, a}, {0, 1}},
        {"a wildcard sorts first", {a, wild}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ByteVector bytes;
        for (const NetAddress& address : c.stored) {
            // The images stand one behind the other without markers, which is why the number of
            // links is passed along with the bytes.
            appendImage(bytes, address);
        }
        std::vector<LinkPlace> places;
        keptLinkPlaces(bytes.data(), c.stored.size(), places);
        std::vector<std::size_t> positions;
        for (const LinkPlace& place : places) {
            positions.push_back(place.position);
            // Position is an index into the stored links, so the key must be that of the address
            // found there, not of its place in the result.
            EXPECT_EQ(place.key, addressOrderKey(c.stored[place.position]));
        }
        EXPECT_EQ(positions, c.kept);
    }
}

}  // namespace
}  // namespace zumgrade::test
