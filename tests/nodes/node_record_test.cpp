/*
 * Compares a new node record with its 286 expected bytes and checks that the flavour letter is
 * taken from the configuration when the record is made, so each test sets that shared text first.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "node_fixtures.h"
#include "nodes/node_record.h"

namespace zumgrade::test {
namespace {

TEST(NewNodeRecord, HoldsTheDefaultsByteForByte)
{
    setDefaultFlavour("H");
    std::array<std::uint8_t, 286> expected{};
    for (std::size_t field : {20, 47, 74}) {
        // The 27 bytes are the letters and their NUL, so the three copies fill bytes 20 to 100
        // without a gap.
        std::memcpy(expected.data() + field, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 27);
    }
    expected[274] = 1;
    expected[275] = 'A';
    expected[276] = 'A';
    expected[277] = 'H';

    EXPECT_EQ(imageOf(*newNodeRecord()), expected);
}

TEST(NewNodeRecord, TakesTheFlavourLetterAsTheConfigurationHoldsItThen)
{
    setDefaultFlavour("Crash");
    const auto crash = newNodeRecord();
    setDefaultFlavour("");
    const auto none = newNodeRecord();
    setDefaultFlavour("H");

    EXPECT_EQ(crash->settings[5], 'C');
    EXPECT_EQ(none->settings[5], 0);
}

}  // namespace
}  // namespace zumgrade::test
