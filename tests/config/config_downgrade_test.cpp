// The reverse conversion of the configuration: each field back to its old place, the flag byte
// from switches[1], what the conversion drops from the kept old file or zero, and the bytes of the
// old file that it writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>
#include <vector>

#include "address/address_list.h"
#include "config/config_record.h"
#include "config/old_config.h"
#include "config_test_helpers.h"
#include "support/record_bytes.h"

namespace zumgrade::test {
namespace {

TEST(ConfigDowngrade, TheFlagByteComesFromSwitchOneAndTheKeptFlagWhereItFits)
{
    struct Case {
        std::uint8_t switch1;
        std::optional<std::uint8_t> keptFlag;
        std::uint8_t flag;
    };
    // A kept flag is used only when it agrees with the switch: switch 1 takes a kept 5 but turns a
    // kept 0 into 1, and switch 2 gives 0 even over a kept 5. For other switch values the flag is
    // 1 whatever was kept, as with 3 and a kept 5.
    const Case cases[] = {
        {1, std::nullopt, 1}, {1, 5, 5}, {1, 0, 1},           // non-zero
        {2, std::nullopt, 0}, {2, 5, 0}, {2, 0, 0},           // zero
        {0, std::nullopt, 1}, {3, 5, 1}, {255, std::nullopt, 1},  // no flag gives these
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.switch1) + ", kept " + (c.keptFlag ? std::to_string(*c.keptFlag) : "none"));
        ConfigRecord config = freshConfig();
        config.image.switches[1] = c.switch1;
        OldConfigFile kept;
        if (c.keptFlag) {
            kept.image.flag[0] = *c.keptFlag;
        }
        // A null pointer stands for no kept file, which differs from a kept file whose flag is 0.
        EXPECT_EQ(downgradeConfig(config, c.keptFlag ? &kept : nullptr).image.flag[0], c.flag);
    }
}

TEST(ConfigDowngrade, FieldsGoBackToTheirOldPlacesAndTheDroppedOnesComeFromTheKeptFile)
{
    std::mt19937 random(11);
    ConfigRecord config;
    // The noise goes in first and the fixed fields are set over it. In the other order the version
    // and the switch would be random again.
    fillRandom(config.image, random);
    config.image.versionMajor = 1;
    config.image.versionMinor = 3;
    // A 2 here makes the expected flag 0 in both passes, whatever random flag the kept file holds.
    config.image.switches[1] = 2;
    (void)addressListAdd(config.addresses, makeAddress(2, 250, 101, 0, "fidonet"), 0);
    (void)addressListAdd(config.addresses, makeAddress(1, 1, 1, 0), 0);
    config.items.resize(3);
    for (ConfigItemImage& item : config.items) {
        fillRandom(item, random);
    }
    OldConfigFile kept;
    fillRandom(kept.image, random);
    kept.items.resize(2);  // one item fewer than the configuration has
    for (OldConfigItem& item : kept.items) {
        fillRandom(item, random);
    }

    // Both passes convert the same configuration, so only the fields taken from the kept file may
    // differ between them.
    for (const bool withKept : {false, true}) {
        SCOPED_TRACE(withKept);
        const OldConfigFile old = downgradeConfig(config, withKept ? &kept : nullptr);
        const ConfigImage& image = config.image;
        EXPECT_EQ(old.image.versionMajor, 1);
        // The version is written as 1.2, not copied from the configuration's 1.3.
        EXPECT_EQ(old.image.versionMinor, 2);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(old.image.oldWords[i], withKept ? kept.image.oldWords[i].value() : 0);
        }
        EXPECT_EQ(old.image.filesListFormat, image.filesListFormat);
        EXPECT_EQ(old.image.filesListName, image.filesListName);
        EXPECT_EQ(old.image.flag[0], 0);
        // The old switches begin at the current switches[2]. switches[1] travels in the flag byte,
        // and switches[0] has no place in this comparison.
        EXPECT_TRUE(std::equal(old.image.switches.begin(), old.image.switches.end(), image.switches.begin() + 2));
        EXPECT_EQ(old.image.settingsBlock, image.settingsBlock);
        EXPECT_EQ(old.image.unknTextFile, image.unknTextFile);
        EXPECT_EQ(old.image.passTextFile, image.passTextFile);
        EXPECT_EQ(old.image.otherText, image.otherText);
        EXPECT_EQ(old.image.helpTextFile, image.helpTextFile);
        EXPECT_EQ(old.image.settingsBlock2, image.settingsBlock2);
        for (std::size_t i = 0; i < 10; ++i) {
            EXPECT_EQ(old.image.slots[i].slotWord, withKept ? kept.image.slots[i].slotWord.value() : 0);
            EXPECT_EQ(old.image.slots[i].slotData, image.slots[i].slotData);
        }
        ASSERT_EQ(old.addresses.size(), 2u);
        // The address added first stays first although its leading 2 is above the other's 1, so
        // the list is carried over in its own order and not sorted.
        EXPECT_EQ(imageOf(old.addresses[0]), imageOf(makeAddress(2, 250, 101, 0, "fidonet")));
        ASSERT_EQ(old.items.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(old.items[i].itemData, config.items[i].itemData);
            // Links are matched by position. The kept file has two items, so the third item gets a
            // zero link even in the pass with a kept file.
            const Bytes<2> link = withKept && i < kept.items.size() ? kept.items[i].oldLink : Bytes<2>{};
            EXPECT_EQ(old.items[i].oldLink, link);
        }

        // Written and read back as stored, the file is the same old configuration.
        std::vector<std::uint8_t> bytes = oldConfigFileBytes(old);
        // 5260 image bytes, two addresses of 21 and an end byte, then three items of 97 and an end
        // byte: 5260 + 42 + 1 + 291 + 1 = 5595.
        EXPECT_EQ(bytes.size(), 5260u + 2 * 21 + 1 + 3 * 97 + 1);
        // The stream reads straight from the vector's storage, so `bytes` must neither grow nor go
        // away before the stream is closed.
        std::FILE* in = fmemopen(bytes.data(), bytes.size(), "rb");
        ASSERT_NE(in, nullptr);
        const OldConfigFile read = readOldConfigFileAsStored(in);
        std::fclose(in);
        EXPECT_EQ(imageOf(read.image), imageOf(old.image));
        EXPECT_EQ(read.addresses.size(), 2u);
        // ASSERT, because the next line indexes the third item and would read past the end of a
        // shorter list.
        ASSERT_EQ(read.items.size(), 3u);
        EXPECT_EQ(imageOf(read.items[2]), imageOf(old.items[2]));
    }
}

}  // namespace
}  // namespace zumgrade::test
