/*
 * Checks loading and writing of the configuration through real files in a scratch directory,
 * against bytes laid out here by offset. Loading and writing both work on the one globalConfig(),
 * so tests fill it with dirt before a load to make sure that what they compare came from the load.
 * The cases run from a missing file and a full round trip to item chains that end early, short
 * files, other layout versions and failed writes. A write that fails has to leave the old file as
 * it was, which is tried in a child process under a file size limit.
 */
#include "config/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "config/config_record.h"
#include "platform/file_system.h"
#include "config_test_helpers.h"
#include "support/file_size_limit.h"
#include "support/scratch_dir.h"

namespace zumgrade::test {
namespace {

using Bytes8 = std::vector<std::uint8_t>;

// Writes the text and its NUL without a bounds check: `at` plus the length of the text must lie
// below the image's size.
void putText(Bytes8& image, std::size_t at, const std::string& text)
{
    std::copy(text.begin(), text.end(), image.begin() + static_cast<long>(at));
    image[at + text.size()] = 0;
}

// The fresh record, placed byte by byte from the table of defaults.
Bytes8 expectedFreshImage()
{
    Bytes8 image(sizeof(ConfigImage), 0);
    // The version is two 16-bit values, low byte first, at offsets 0 and 2. Only the low bytes are
    // set for 1.3, and the high bytes keep their zeros.
    image[0] = 1;
    image[2] = 3;
    putText(image, 12, "%12NAME% [00] %DESC%");
    putText(image, 92, "FILES.BBS");
    // These fill offsets 172 to 180, right up to the letter at 181.
    const std::uint8_t switches[9] = {0, 1, 1, 1, 1, 1, 1, 0, 0};
    std::copy(std::begin(switches), std::end(switches), image.begin() + 172);
    putText(image, 181, "H");
    image[583] = 1;
    putText(image, 1003, ".\\ZUMUNKN.TXT");
    putText(image, 1083, ".\\ZUMPASS.TXT");
    putText(image, 1243, ".\\ZUMHELP.TXT");
    // The ten texts lie 340 bytes apart. The last starts at 2091 + 3060 = 5151 and ends well
    // inside the 5443-byte record.
    for (std::size_t i = 0; i < 10; ++i) {
        putText(image, 2091 + 340 * i, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    }
    return image;
}

Bytes8 withoutLinks(Bytes8 image)
{
    // Bytes 4 to 11 are the link slots, which are stored as zeros and so can't be compared with
    // those in memory. The image is passed by value, so the caller's copy keeps its links.
    std::fill(image.begin() + 4, image.begin() + 12, 0);
    return image;
}

// loadConfig's result as the number it is known by (1, 0 or -1), and 10, the status a program
// then ends with, for a failure.
int loadResult(const OtherVersionQuestion& goOn = refuseOtherVersion)
{
    // By default the question is answered with a refusal, so a file of another version gives 10
    // here and not 0.
    const Result<ConfigLoad> loaded = loadConfig(goOn);
    return loaded ? static_cast<int>(*loaded) : 10;
}

Bytes8 itemBytes(std::uint8_t fill)
{
    // Every byte is the same, so the first byte of a loaded item is enough to tell which one it
    // is.
    return Bytes8(sizeof(ConfigItemImage), fill);
}

TEST(ConfigFile, NoFileGivesTheFreshConfigurationWhichWritesAs5445Bytes)
{
    ScratchDir dir;
    // Without this, a load that left the configuration untouched could pass on values that were
    // already there.
    dirtyGlobalConfig();
    EXPECT_EQ(loadResult(), 1);
    EXPECT_EQ(bytesOf(globalConfig().image), expectedFreshImage());
    EXPECT_EQ(addressListCount(globalConfig().addresses), 0);
    EXPECT_TRUE(globalConfig().items.empty());
    EXPECT_EQ(defaultFlavourLetter(globalConfig().image), 'H');

    ASSERT_TRUE(writeConfig());
    Bytes8 expected = expectedFreshImage();
    // One end byte for the empty address list and one for the empty item chain bring the 5443-byte
    // record to 5445.
    expected.push_back(0);
    expected.push_back(0);
    EXPECT_EQ(readFileBytes("zumek.cfg"), expected);
}

// writeConfig then loadConfig gives back every byte but the link slots, and the addresses and the
// items in order. The file holds zeros in every link slot. An existing ZUMEK.CFG is the file
// replaced and read.
TEST(ConfigFile, WrittenConfigurationLoadsBackByteForByte)
{
    std::mt19937 rng(1996);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        ScratchDir dir;
        // Three bytes are too short to load, so the load below can succeed only if the write
        // really replaced them.
        writeFileBytes("ZUMEK.CFG", {1, 2, 3});

        // The image has to carry version 1.3, as loadResult refuses any other.
        const ConfigImage image = randomImage(rng);
        const std::vector<NetAddress> addresses = randomAddresses(round % 4, rng);
        // Rounds give 0, 2 or 4 items beside 0 to 3 addresses, so each list is also tried empty.
        std::vector<ConfigItemImage> items(static_cast<std::size_t>(round % 3) * 2);
        for (ConfigItemImage& item : items) {
            fillRandom(item, rng);
        }
        globalConfig().image = image;
        globalConfig().addresses = newAddressList();
        for (const NetAddress& a : addresses) {
            ASSERT_EQ(addressListAdd(globalConfig().addresses, a, 0), 1);
        }
        globalConfig().items = items;

        const Outcome outcome = writeConfig(NewFilePlace{}).outcome;
        ASSERT_TRUE(outcome.ok()) << outcome.reason();
        // The single name shows that the upper-case file was replaced in place, with no lower-case
        // twin and no temporary file beside it.
        EXPECT_EQ(directoryEntries(), std::vector<std::string>{"ZUMEK.CFG"});

        Bytes8 expectedFile = withoutLinks(bytesOf(image));
        appendBytes(expectedFile, addressListBytes(addresses));
        appendBytes(expectedFile, itemChainBytes(items));
        const Bytes8 written = readFileBytes("ZUMEK.CFG");
        // An address takes 21 bytes and an item 99, its marker included, and each list ends with
        // one byte. Round 5 has one address and four items: 5443 + 21 + 1 + 396 + 1 = 5862.
        EXPECT_EQ(written.size(), 5443 + 21 * addresses.size() + 1 + 99 * items.size() + 1);
        EXPECT_EQ(written, expectedFile);

        dirtyGlobalConfig();
        ASSERT_EQ(loadResult(), 0);
        EXPECT_EQ(withoutLinks(bytesOf(globalConfig().image)), withoutLinks(bytesOf(image)));
        EXPECT_EQ(addressImages(addressesOf(globalConfig().addresses)), addressImages(addresses));
        ASSERT_EQ(globalConfig().items.size(), items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(globalConfig().items[i].itemData, items[i].itemData);
        }
    }
}

TEST(ConfigFile, ChainEndsAtZeroAtTheEndOfTheFileOrInsideAnItem)
{
    struct Case {
        const char* what;
        Bytes8 chain;
        int result;
        std::vector<std::uint8_t> itemFills;  // first byte of each item loaded
    };
    const Bytes8 item1 = itemBytes(0x11);
    const Bytes8 item2 = itemBytes(0x22);
    const auto join = [](std::initializer_list<Bytes8> parts) {
        Bytes8 out;
        for (const Bytes8& p : parts) {
            appendBytes(out, p);
        }
        return out;
    };
    // Any non-zero marker announces an item. A file that ends where a marker is due counts as a
    // finished chain and gives 0, but once a marker has been read a whole item of 98 bytes must
    // follow: 97 give -1 and that item is left out. Whatever follows the end byte is ignored.
    const Case cases[] = {
        {"end byte", join({{1}, item1, {1}, item2, {0}}), 0, {0x11, 0x22}},
        {"marker 2 and 0xFF", join({{2}, item1, {0xFF}, item2, {0}}), 0, {0x11, 0x22}},
        {"file ends after the address list", {}, 0, {}},
        {"file ends where a marker is due", join({{1}, item1}), 0, {0x11}},
        {"file ends after a marker", join({{1}, item1, {1}}), -1, {0x11}},
        {"file ends inside an item", join({{1}, item1, {1}, Bytes8(97, 0x22)}), -1, {0x11}},
        {"bytes after the end byte", join({{1}, item1, {0, 1}, item2}), 0, {0x11}},
    };
    std::mt19937 rng(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const ConfigImage image = randomImage(rng);
        const std::vector<NetAddress> addresses = randomAddresses(2, rng);
        writeFileBytes("zumek.cfg", configFile(image, addresses, c.chain));
        dirtyGlobalConfig();

        EXPECT_EQ(loadResult(), c.result);
        // These checks hold for a result of -1 too: a broken chain still leaves the record, the
        // addresses and the whole items before the break loaded.
        EXPECT_EQ(withoutLinks(bytesOf(globalConfig().image)), withoutLinks(bytesOf(image)));
        EXPECT_EQ(addressImages(addressesOf(globalConfig().addresses)), addressImages(addresses));
        std::vector<std::uint8_t> fills;
        for (const ConfigItemImage& item : globalConfig().items) {
            fills.push_back(item.itemData[0]);
        }
        EXPECT_EQ(fills, c.itemFills);
    }
}

// The program then ends with status 10 (see loadConfigAsking); the loader itself only fails.
TEST(ConfigFile, FileShorterThanARecordFailsWithoutAQuestion)
{
    // 5442 is one byte short of a record, the longest file that must still fail this way.
    for (const std::size_t length : {std::size_t{0}, std::size_t{5000}, std::size_t{5442}}) {
        SCOPED_TRACE(length);
        ScratchDir dir;
        Bytes8 bytes = expectedFreshImage();
        bytes[2] = 2;  // of another version, too: the record is read whole before it is asked
        bytes.resize(length);
        writeFileBytes("zumek.cfg", bytes);
        bool asked = false;
        // The answer would be to go on, so a failure here can't come from a refusal.
        const Result<ConfigLoad> loaded = loadConfig([&](int, int) { return asked = true; });
        EXPECT_FALSE(loaded.ok());
        EXPECT_FALSE(otherVersionRefused(loaded.outcome()));
        EXPECT_FALSE(asked);
    }
}

// A file of another layout version is put to the caller with its numbers: going on loads it as 1.3
// with all it holds, refusing fails the load.
TEST(ConfigFile, OtherVersionIsLoadedOnlyWhenTheCallerGoesOn)
{
    struct Case {
        std::int16_t major, minor;
        bool goOn;
    };
    // Either number alone makes a version another one, and newer ones are asked about just like
    // older ones.
    const Case cases[] = {{1, 2, true}, {2, 3, true}, {1, 4, true}, {1, 2, false}, {0, 3, false}};
    std::mt19937 rng(12);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor) + (c.goOn ? " go on" : " refuse"));
        ScratchDir dir;
        ConfigImage image = randomImage(rng);
        image.versionMajor = c.major;
        image.versionMinor = c.minor;
        const std::vector<NetAddress> addresses = randomAddresses(1, rng);
        Bytes8 chain = {1};
        appendBytes(chain, itemBytes(0x33));
        chain.push_back(0);
        writeFileBytes("ZUMEK.CFG", configFile(image, addresses, chain));

        std::vector<std::pair<int, int>> asked;
        const Result<ConfigLoad> loaded = loadConfig([&](int major, int minor) {
            asked.emplace_back(major, minor);
            return c.goOn;
        });
        // Comparing the whole list also shows that the question is put exactly once.
        EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{c.major, c.minor}}));
        if (!c.goOn) {
            ASSERT_FALSE(loaded.ok());
            EXPECT_TRUE(otherVersionRefused(loaded.outcome()));
            continue;
        }
        ASSERT_TRUE(loaded.ok());
        EXPECT_EQ(*loaded, ConfigLoad::loaded);
        EXPECT_EQ(globalConfig().image.versionMajor, 1);
        EXPECT_EQ(globalConfig().image.versionMinor, 3);
        const Bytes8 kept = bytesOf(globalConfig().image);
        const Bytes8 stored = bytesOf(image);
        // The first 12 bytes are left out: the version has become 1.3 and the link slots need not
        // match the stored ones.
        EXPECT_TRUE(std::equal(kept.begin() + 12, kept.end(), stored.begin() + 12));
        EXPECT_EQ(addressImages(addressesOf(globalConfig().addresses)), addressImages(addresses));
        ASSERT_EQ(globalConfig().items.size(), 1u);
    }
}

// Writes the fresh configuration under a file size limit that cuts it short; the child's exit
// status tells whether all went as it must: not reported as written, a reason given, the old file
// as it was and no temporary file left behind.
[[noreturn]] void writeUnderSizeLimitAndExit(const Bytes8& before)
{
    // 3000 bytes is less than the 5445 that a fresh configuration takes, so the write breaks off
    // partway. The limit holds for the whole process, which is why this runs in a child.
    limitFileSize(3000);
    globalConfig() = freshConfig();
    const Outcome written = writeConfig(NewFilePlace{}).outcome;
    const bool intact = readFileBytes("zumek.cfg") == before &&
                        directoryEntries() == std::vector<std::string>{"zumek.cfg"};
    // 0 means that every check held. The parent sees nothing of the child but this status and its
    // output.
    std::exit(!written.ok() && !written.reason().empty() && intact ? 0 : 1);
}

// GoogleTest runs suites whose names end in DeathTest before the others.
TEST(ConfigFileDeathTest, FailedWriteKeepsTheOldFileAndSaysWhy)
{
    ScratchDir dir;
    const Bytes8 before = {'o', 'l', 'd'};
    // Written by the parent before the child starts, so the size limit doesn't touch it.
    writeFileBytes("zumek.cfg", before);
    EXPECT_EXIT(writeUnderSizeLimitAndExit(before), testing::ExitedWithCode(0), "");
}

TEST(ConfigFile, WriteFailuresAreReportedWithTheSystemsReason)
{
    globalConfig() = freshConfig();
    // The expected `created` differs with the kind of failure, so it comes from the helper. The
    // configuration is set once and every failed write starts from it.
    forEachWriteFailure([](bool created) {
        MessageWindow window;
        const ConfigWritten written = writeConfig(NewFilePlace{});
        EXPECT_FALSE(written.outcome.ok());
        EXPECT_FALSE(written.outcome.reason().empty());
        EXPECT_EQ(written.created, created);
        EXPECT_EQ(window.text(), "\n\n\n\n\n\n");  // the caller tells the user
    });
}

}  // namespace
}  // namespace zumgrade::test
