/*
 * Checks how addresses are built, tested for equality and put in order. Equality looks at the
 * domain and lets an empty one match any other, while ordering looks at the numbers alone, so
 * 1:2/3@abc and 1:2/3@xyz are unequal yet compare as 0. The 64-bit order key has to sort as the
 * comparison does, and both are checked on the same pairs.
 */
#include "address/net_address.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "address_test_support.h"

namespace zumgrade {
namespace {

using test::addr;

// An image whose domain bytes are given in full, including what lies behind the NUL.
NetAddress withDomainBytes(std::string_view text, std::string_view twelveBytes)
{
    NetAddress address = addr(text);
    // The view must hold at least 12 characters, as the copy takes the full field size without
    // looking at the view's length. Text with a NUL inside therefore needs an explicit length, or
    // the view would end at the NUL.
    std::copy_n(twelveBytes.begin(), address.domain.size(), address.domain.begin());
    return address;
}

struct EqualityCase {
    const char* name;
    NetAddress a;
    NetAddress b;
    int equal;
};

TEST(AddressEqual, FollowsTheDomainRules)
{
    // Equality does not carry over: abc equals the empty domain and the empty domain equals xyz,
    // but abc does not equal xyz. Which entry of a list counts as a repeat can therefore depend on
    // the order of adding.
    const EqualityCase cases[] = {
        {"same numbers and domain", addr("1:2/3@abc"), addr("1:2/3@abc"), 1},
        {"an empty domain equals any", addr("1:2/3@abc"), addr("1:2/3"), 1},
        {"either side may be empty", addr("1:2/3"), addr("1:2/3@xyz"), 1},
        {"two different domains", addr("1:2/3@abc"), addr("1:2/3@xyz"), 0},
        {"a domain is not a prefix match", addr("1:2/3@abc"), addr("1:2/3@abcd"), 0},
        {"case counts", addr("1:2/3@abc"), makeAddress(1, 2, 3, 0, "ABC"), 0},
        {"node differs", addr("1:2/3"), addr("1:2/4"), 0},
        {"zone differs", addr("1:2/3"), addr("2:2/3"), 0},
        {"point differs", addr("1:2/3"), addr("1:2/3.1"), 0},
        {"bytes behind the NUL do not count", withDomainBytes("1:2/3", std::string_view("abc\0xxxxxxxx", 12)),
         withDomainBytes("1:2/3", std::string_view("abc\0yyyyyyyy", 12)), 1},
        {"a domain without NUL ends with its field", withDomainBytes("1:2/3", "abcdefghijkl"),
         withDomainBytes("1:2/3", "abcdefghijkl"), 1},
        {"a domain without NUL against its 11-byte prefix", withDomainBytes("1:2/3", "abcdefghijkl"),
         makeAddress(1, 2, 3, 0, "abcdefghijk"), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(addressEqual(c.a, c.b), c.equal) << c.name;
        EXPECT_EQ(addressEqual(c.b, c.a), c.equal) << c.name << " (swapped)";
    }
}

struct CompareCase {
    NetAddress a;
    NetAddress b;
    int result;
};

// The order key sorts every pair as addressCompare does.
TEST(AddressCompare, IsTheDifferenceOfTheFirstDifferingNumberAndTheOrderKeyAgrees)
{
    // The comparison returns a difference such as -5, not just -1, 0 or 1, so results are reduced
    // to their sign before they are set against the keys.
    const auto sign = [](auto v) { return (v > 0) - (v < 0); };
    // The extreme pairs give 32767 - (-32768) = 65535, which does not fit in 16 bits, so the
    // difference must be formed in a wider type. In the last case the net decides, 5 - 2 = 3,
    // whatever the node and point are.
    const CompareCase cases[] = {
        {addr("1:2/3"), addr("1:2/3.5"), -5},
        {addr("2:1/1"), addr("1:999/999"), 1},
        {addr("1:2/3@abc"), addr("1:2/3@xyz"), 0},
        {makeAddress(-1, 9, 9, 9), makeAddress(0, 0, 0, 0), -1},
        {makeAddress(32767, 0, 0, 0), makeAddress(-32768, 0, 0, 0), 65535},
        {makeAddress(1, 1, -32768, 0), makeAddress(1, 1, 32767, 0), -65535},
        {makeAddress(1, 5, 0, 0), makeAddress(1, 2, 100, 100), 3},
    };
    for (const auto& c : cases) {
        const std::string pair = formatAddress(c.a, 1) + " vs " + formatAddress(c.b, 1);
        EXPECT_EQ(addressCompare(c.a, c.b), c.result) << pair;
        // Keys are unsigned but must put -1 before 0. The plain 16-bit pattern of -1 is 0xFFFF and
        // would sort last.
        const std::uint64_t keyA = addressOrderKey(c.a);
        const std::uint64_t keyB = addressOrderKey(c.b);
        EXPECT_EQ(sign(c.result), (keyA > keyB) - (keyA < keyB)) << pair;
    }
}

TEST(MakeAddress, CutsTheDomainToElevenBytesAndKeepsTheNul)
{
    // The field has 12 bytes and the last stays NUL, which leaves 11 for text, one more than
    // parsing keeps.
    const NetAddress address = makeAddress(1, 2, 3, 4, "abcdefghijklmnop");
    EXPECT_EQ(domainText(address), "abcdefghijk");
    EXPECT_EQ(address.domain[11], 0);
    EXPECT_EQ(address.point, 4);
}

}  // namespace
}  // namespace zumgrade
