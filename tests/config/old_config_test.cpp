#include "config/old_config.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <utility>
#include <random>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/config_record.h"
#include "config_test_helpers.h"
#include "support/old_config_writer.h"
#include "support/scratch_dir.h"

namespace zumgrade::test {
namespace {

using Image = std::vector<std::uint8_t>;

// The new record image that an old file must give, worked out from the old bytes alone by the
// table of old and new places. A file cut short: a block keeps the bytes it still had and zero
// after; a single byte beyond the end counts as 0xFF. The version is assumed accepted.
Image expectedNewImage(const std::vector<std::uint8_t>& old)
{
    struct Move {
        std::size_t from, to, width;
    };
    std::vector<Move> moves = {
        {0, 0, 2},          // major number
        {10, 12, 80},       // filesListFormat
        {90, 92, 80},       // filesListName
        {178, 181, 662},    // settingsBlock
        {840, 1003, 320},   // the four texts
        {1160, 1323, 720},  // settingsBlock2
    };
    for (std::size_t i = 0; i < 10; ++i) {
        moves.push_back({1880 + 338 * i + 2, 2047 + 340 * i, 336});  // slotData
    }

    Image image(sizeof(ConfigImage), 0);
    for (const Move& m : moves) {
        for (std::size_t k = 0; k < m.width && m.from + k < old.size(); ++k) {
            image[m.to + k] = old[m.from + k];
        }
    }
    const auto single = [&](std::size_t at) -> std::uint8_t { return at < old.size() ? old[at] : 0xFF; };
    const int minor = static_cast<std::int16_t>(old[2] | (old[3] << 8)) + 1;
    image[2] = static_cast<std::uint8_t>(minor & 0xFF);
    image[3] = static_cast<std::uint8_t>((minor >> 8) & 0xFF);
    image[173] = single(170) != 0 ? 1 : 2;
    for (std::size_t k = 0; k < 7; ++k) {
        image[174 + k] = single(171 + k);
    }
    return image;
}

// The new file that writeConfig must make of the converted record.
std::vector<std::uint8_t> expectedNewFile(const Image& image, const std::vector<NetAddress>& addresses,
                                          const std::vector<OldConfigItem>& items)
{
    std::vector<std::uint8_t> out = image;
    appendBytes(out, addressListBytes(addresses));
    appendBytes(out, itemChainBytes(items));
    return out;
}

std::vector<std::vector<std::uint8_t>> itemDataOf(const std::vector<ConfigItemImage>& items)
{
    std::vector<std::vector<std::uint8_t>> out;
    for (const ConfigItemImage& item : items) {
        out.emplace_back(item.itemData.begin(), item.itemData.end());
    }
    return out;
}

std::vector<std::vector<std::uint8_t>> itemDataOf(const std::vector<OldConfigItem>& items)
{
    std::vector<std::vector<std::uint8_t>> out;
    for (const OldConfigItem& item : items) {
        out.emplace_back(item.itemData.begin(), item.itemData.end());
    }
    return out;
}

// Converts `bytes` as ZUMEK.C11 (the loader asks for zumek.c11); returns the result and fills
// `output` with what was written to standard output, which must be nothing.
int convert(const std::vector<std::uint8_t>& bytes, std::string& output)
{
    writeFileBytes("ZUMEK.C11", bytes);
    testing::internal::CaptureStdout();
    const int result = loadOldConfig();
    output = testing::internal::GetCapturedStdout();
    return result;
}

// The version numbers that reading `bytes` as ZUMEK.C11 gives for the caller's message: the major
// number and the minor number plus one, as the new record would carry them.
std::pair<int, int> versionRead(const std::vector<std::uint8_t>& bytes)
{
    writeFileBytes("ZUMEK.C11", bytes);
    ReadReport report;
    const OldConfigRead read = readOldConfig(report);
    EXPECT_TRUE(report.outcome.ok()) << report.outcome.reason();
    return {read.versionMajor, read.versionMinor + 1};
}

OldConfigFile randomOldConfig(std::mt19937& rng)
{
    OldConfigFile model = emptyOldConfig();
    fillRandom(model.image, rng);
    model.image.versionMinor = 2;
    model.addresses = randomAddresses(static_cast<int>(rng() % 4), rng);
    model.items.resize(rng() % 4);
    for (OldConfigItem& item : model.items) {
        fillRandom(item, rng);
    }
    model.itemMarker = static_cast<std::uint8_t>(1 + rng() % 255);
    return model;
}

// The run tells it ("  Open of ZUMEK.C11 failed", see oldConfigNotLoadedLine); the loader does not.
TEST(OldConfig, MissingFileIsReportedAndTheRecordIsLeftAlone)
{
    ScratchDir dir;
    dirtyGlobalConfig();
    testing::internal::CaptureStdout();
    EXPECT_EQ(loadOldConfig(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ReadReport report;
    (void)readOldConfig(report);  // only the report is looked at: the file was not opened
    EXPECT_EQ(report.outcome.errorNumber(), ENOENT);
    EXPECT_FALSE(report.source.has_value());
    EXPECT_EQ(globalConfig().image.filesListName[0], 0x5A);
    EXPECT_EQ(addressListCount(globalConfig().addresses), 1);
}

TEST(OldConfig, EmptyOldFileConvertsToTheSmallestNewFile)
{
    ScratchDir dir;
    const std::vector<std::uint8_t> old = oldConfigBytes(emptyOldConfig());
    ASSERT_EQ(old.size(), 5262u);
    std::string output;
    ASSERT_EQ(convert(old, output), 1);
    EXPECT_EQ(output, "");
    ASSERT_TRUE(writeConfig());
    const std::vector<std::uint8_t> written = readFileBytes("zumek.cfg");
    EXPECT_EQ(written.size(), 5445u);
    EXPECT_EQ(written, expectedNewFile(expectedNewImage(old), {}, {}));
}

TEST(OldConfig, VersionIsCheckedOnTheMinorNumberPlusOne)
{
    struct Case {
        std::int16_t major, minor;
        bool accepted;
        std::int16_t newMinor;
    };
    const Case cases[] = {
        {1, 2, true, 3},  {2, 2, true, 3},  {-1, 2, true, 3},       {1, 3, false, 4},
        {1, 1, false, 2}, {3, -1, false, 0}, {1, 32767, false, -32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        ScratchDir dir;
        OldConfigFile model = emptyOldConfig();
        model.image.versionMajor = c.major;
        model.image.versionMinor = c.minor;
        model.image.filesListName[0] = 'F';
        model.addresses = {makeAddress(1, 2, 3, 0)};
        model.items.resize(1);
        dirtyGlobalConfig();

        std::string output;
        EXPECT_EQ(convert(oldConfigBytes(model), output), c.accepted ? 1 : 0);
        EXPECT_EQ(output, "");
        EXPECT_EQ(versionRead(oldConfigBytes(model)), (std::pair<int, int>(c.major, c.newMinor)));
        EXPECT_EQ(globalConfig().image.versionMajor, c.major);
        EXPECT_EQ(globalConfig().image.versionMinor, c.newMinor);
        if (!c.accepted) {
            // Cleared before the check: only the two numbers are left.
            Image expected(sizeof(ConfigImage), 0);
            const Image actual = bytesOf(globalConfig().image);
            std::copy_n(actual.begin(), 4, expected.begin());
            EXPECT_EQ(actual, expected);
            EXPECT_EQ(addressListCount(globalConfig().addresses), 0);
            EXPECT_TRUE(globalConfig().items.empty());
        }
    }
}

// A number cut short reads as 0 (a lone last byte is used up), so the minor number is 0 + 1.
TEST(OldConfig, FileShorterThanTheVersionNumbersReadsTheMissingNumbersAsZero)
{
    const struct {
        std::vector<std::uint8_t> bytes;
        std::int16_t major, minor;
    } cases[] = {
        {{}, 0, 1},
        {{1}, 0, 1},
        {{1, 0}, 1, 1},
        {{1, 0, 2}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        ScratchDir dir;
        std::string output;
        EXPECT_EQ(convert(c.bytes, output), 0);
        EXPECT_EQ(globalConfig().image.versionMajor, c.major);
        EXPECT_EQ(globalConfig().image.versionMinor, c.minor);
        EXPECT_EQ(output, "");
        EXPECT_EQ(versionRead(c.bytes), (std::pair<int, int>(c.major, c.minor)));
    }
}

TEST(OldConfig, FlagByteBecomesOneOrTwo)
{
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {{0, 2}, {1, 1}, {5, 1}, {0xFF, 1}};
    for (const auto& [flag, expected] : cases) {
        SCOPED_TRACE(int{flag});
        ScratchDir dir;
        OldConfigFile model = emptyOldConfig();
        model.image.flag[0] = flag;
        std::string output;
        ASSERT_EQ(convert(oldConfigBytes(model), output), 1);
        EXPECT_EQ(globalConfig().image.switches[1], expected);
        EXPECT_EQ(globalConfig().image.switches[0], 0);
    }
}

// Every byte of a random old file lands where the offset table puts it; the dropped words and
// link bytes never reach the new file; the new fields are zero; addresses and items keep their
// order, and any non-zero marker announces an item.
TEST(OldConfig, RandomOldFilesConvertByteForByte)
{
    std::mt19937 rng(20240611);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        ScratchDir dir;
        const OldConfigFile model = randomOldConfig(rng);
        const std::vector<std::uint8_t> old = oldConfigBytes(model);
        dirtyGlobalConfig();

        std::string output;
        ASSERT_EQ(convert(old, output), 1);
        const Image expected = expectedNewImage(old);
        ASSERT_EQ(bytesOf(globalConfig().image), expected);
        EXPECT_EQ(addressImages(addressesOf(globalConfig().addresses)), addressImages(model.addresses));
        EXPECT_EQ(itemDataOf(globalConfig().items), itemDataOf(model.items));

        const ConfigImage& image = globalConfig().image;
        EXPECT_EQ(image.switches[0], 0);
        EXPECT_EQ(image.extensionBlock, Bytes<160>{});
        for (const ConfigSlot& slot : image.slots) {
            EXPECT_EQ(slot.slotWord, 0);
        }

        ASSERT_TRUE(writeConfig());
        EXPECT_EQ(readFileBytes("zumek.cfg"), expectedNewFile(expected, model.addresses, model.items));
    }
}

// The file cut at many places: the record keeps what the file held (the rules of expectedNewImage),
// items cut short are dropped with the ones before them kept, and the result stays 1.
TEST(OldConfig, FileCutShortAnywhereStillConverts)
{
    std::mt19937 rng(7);
    OldConfigFile model = emptyOldConfig();
    fillRandom(model.image, rng);
    model.image.versionMinor = 2;
    model.image.flag[0] = 0;
    model.addresses = randomAddresses(2, rng);
    model.items.resize(3);
    for (OldConfigItem& item : model.items) {
        fillRandom(item, rng);
    }
    model.itemMarker = 2;
    const std::vector<std::uint8_t> full = oldConfigBytes(model);
    const std::size_t chain = 5260 + 2 * 21 + 1;  // where the chain begins

    struct Cut {
        std::size_t length;
        std::size_t items;  // items expected; the addresses are checked only once their list is whole
    };
    const Cut cuts[] = {
        {4, 0},    {9, 0},    {10, 0},     {50, 0},     {170, 0},    {171, 0},     {175, 0},
        {178, 0},  {500, 0},  {1000, 0},   {1880, 0},   {1881, 0},   {1882, 0},    {2500, 0},
        {5259, 0}, {5260, 0}, {5270, 0},   {chain, 0},  {chain + 1, 0}, {chain + 50, 0},
        {chain + 97, 1},      {chain + 97 + 96, 1},     {chain + 3 * 97, 3},     {full.size() - 1, 3},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.length);
        ScratchDir dir;
        const std::vector<std::uint8_t> old(full.begin(), full.begin() + static_cast<long>(cut.length));
        std::string output;
        ASSERT_EQ(convert(old, output), 1);
        EXPECT_EQ(output, "");
        EXPECT_EQ(bytesOf(globalConfig().image), expectedNewImage(old));
        if (cut.length <= 5260) {
            EXPECT_EQ(addressListCount(globalConfig().addresses), 0);
        } else if (cut.length >= chain) {
            EXPECT_EQ(addressImages(addressesOf(globalConfig().addresses)), addressImages(model.addresses));
        }
        const std::vector<OldConfigItem> kept(model.items.begin(), model.items.begin() + static_cast<long>(cut.items));
        EXPECT_EQ(itemDataOf(globalConfig().items), itemDataOf(kept));
    }
}

}  // namespace
}  // namespace zumgrade::test
