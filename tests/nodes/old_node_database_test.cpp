#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>

#include "node_fixtures.h"
#include "nodes/node_database.h"
#include "nodes/old_node_database.h"
#include "support/old_node_writer.h"
#include "support/scratch_dir.h"

namespace zumgrade::test {
namespace {

using Image = ImageOf<NodeRecord>;

// An old record whose bytes after the address are 100 + their offset (none zero, all distinct),
// with letterSet1 ending after 10 characters and the given letterFlag.
OldNodeRecord patternedOldNode(const NetAddress& address, std::uint8_t letterFlag)
{
    OldNodeRecord old = patternedRecord<OldNodeRecord>(100);
    old.address = address;
    old.letterSet1[10] = 0;
    old.letterFlag[0] = letterFlag;
    return old;
}

// The converted image of the first `held` bytes of `old`, worked out from the table of where each
// old byte lands: {old offset, new offset, width}.
Image expectedConversion(const OldNodeRecord& old, std::size_t held)
{
    struct Move {
        std::size_t from, to, width;
    };
    constexpr Move moves[] = {{0, 0, 20}, {20, 20, 27}, {47, 47, 27}, {74, 229, 10}, {84, 269, 3}, {88, 272, 6}};
    const ImageOf<OldNodeRecord> oldBytes = imageOf(old);

    Image image = imageOf(nodeRecordDefaults());
    for (const Move& move : moves) {
        for (std::size_t i = 0; i < move.width && move.from + i < held; ++i) {
            image[move.to + i] = oldBytes[move.from + i];
        }
    }
    const bool flagHeld = held > 87;
    if (flagHeld && oldBytes[87] == 0) {
        image[74] = 0;
    } else {
        // letterSet3 becomes the text of the new letterSet1 (at most 26 characters) and a NUL.
        std::size_t length = 0;
        while (length < 26 && image[20 + length] != 0) {
            image[74 + length] = image[20 + length];
            ++length;
        }
        image[74 + length] = 0;
    }
    return image;
}

Image convertOne(const std::vector<std::uint8_t>& oldFile)
{
    writeFileBytes("zumek.n11", oldFile);
    const NodeList list = loadOldNodeDatabase();
    EXPECT_EQ(list.size(), 1u);
    return list.empty() ? Image{} : imageOf(*list.begin());
}

class OldNodeDatabase : public ::testing::Test {
protected:
    void SetUp() override { setDefaultFlavour("H"); }
    ScratchDir dir;
};

TEST_F(OldNodeDatabase, MovesEveryFieldToItsNewPlace)
{
    for (int flag : {0, 1, 255}) {
        SCOPED_TRACE(flag);
        const OldNodeRecord old = patternedOldNode(makeAddress(2, 250, 31, 4, "zumnet"), static_cast<std::uint8_t>(flag));
        const Image image = convertOne(oldNodeBytes(std::span(&old, 1)));
        EXPECT_EQ(image, expectedConversion(old, sizeof old));

        // Spelled out for the fields that matter most.
        const NodeRecord record = recordFrom<NodeRecord>(image);
        EXPECT_EQ(record.text128, Bytes<128>{});
        EXPECT_EQ(record.text30, Bytes<30>{});
        EXPECT_EQ(record.settings, (Bytes<6>{188, 189, 190, 191, 192, 193}));  // old bytes 88..93
        if (flag == 0) {
            EXPECT_EQ(record.letterSet3[0], 0);
            EXPECT_EQ(record.letterSet3[1], 'B');  // the default stays behind the empty text
        } else {
            EXPECT_EQ(std::memcmp(record.letterSet3.data(), old.letterSet1.data(), 11), 0);
            EXPECT_EQ(record.letterSet3[11], 'L');
        }
    }
}

TEST_F(OldNodeDatabase, TheLastFourOldBytesHaveNoEffect)
{
    OldNodeRecord old = patternedOldNode(makeAddress(1, 1, 1, 0), 1);
    const Image first = convertOne(oldNodeBytes(std::span(&old, 1)));
    old.unused1 = 0;
    old.unused2 = -1;
    EXPECT_EQ(convertOne(oldNodeBytes(std::span(&old, 1))), first);
}

TEST_F(OldNodeDatabase, ALetterSetWithoutTerminatorIsCopiedAsTwentySixCharactersAndANul)
{
    OldNodeRecord old = patternedOldNode(makeAddress(1, 1, 1, 0), 1);
    old.letterSet1.fill('Q');
    const Image image = convertOne(oldNodeBytes(std::span(&old, 1)));
    EXPECT_EQ(image, expectedConversion(old, sizeof old));
    EXPECT_EQ(std::count(image.begin() + 74, image.begin() + 100, 'Q'), 26);
    EXPECT_EQ(image[100], 0);
    EXPECT_EQ(std::count(image.begin() + 101, image.begin() + 229, 0), 128);  // text128 untouched
    EXPECT_EQ(std::count(image.begin() + 20, image.begin() + 47, 'Q'), 27);   // letterSet1 as it was
}

// n whole records and k more bytes: n records for k below 20, else n + 1, the last one made of
// the bytes held and the defaults (a missing letterFlag counting as not zero).
TEST_F(OldNodeDatabase, APartRecordAtTheEndCountsOnceItsAddressIsWhole)
{
    const OldNodeRecord whole[] = {patternedOldNode(makeAddress(1, 1, 1, 0), 0),
                                   patternedOldNode(makeAddress(3, 1, 1, 0), 0)};
    const OldNodeRecord last = patternedOldNode(makeAddress(2, 1, 1, 0), 0);
    for (std::size_t k = 0; k < sizeof(OldNodeRecord); ++k) {
        SCOPED_TRACE(k);
        auto bytes = oldNodeBytes(whole);
        const auto lastBytes = oldNodeBytes(std::span(&last, 1));
        bytes.insert(bytes.end(), lastBytes.begin(), lastBytes.begin() + static_cast<std::ptrdiff_t>(k));
        writeFileBytes("zumek.n11", bytes);

        const NodeList list = loadOldNodeDatabase();
        ASSERT_EQ(list.size(), k < 20 ? 2u : 3u);
        if (k >= 20) {
            const NodeRecord& middle = *std::next(list.begin());
            EXPECT_EQ(imageOf(middle), expectedConversion(last, k));
        }
    }
}

// The reader of single records: a whole one, then a part one, then none; a record that gets no
// address is left alone.
TEST_F(OldNodeDatabase, ReadOldNodeRecordTakesWhatTheStreamStillHolds)
{
    const OldNodeRecord first = patternedOldNode(makeAddress(1, 2, 3, 4), 1);
    const OldNodeRecord second = patternedOldNode(makeAddress(5, 6, 7, 8), 0);
    for (std::size_t k : {0, 19, 20, 50, 87, 88, 97}) {
        SCOPED_TRACE(k);
        auto bytes = oldNodeBytes(std::span(&first, 1));
        const auto part = oldNodeBytes(std::span(&second, 1));
        bytes.insert(bytes.end(), part.begin(), part.begin() + static_cast<std::ptrdiff_t>(k));
        writeFileBytes("old.bin", bytes);
        std::FILE* stream = std::fopen("old.bin", "rb");
        ASSERT_NE(stream, nullptr);

        NodeRecord record = nodeRecordDefaults();
        EXPECT_EQ(readOldNodeRecord(stream, record), 1);
        EXPECT_EQ(imageOf(record), expectedConversion(first, sizeof first));

        record = nodeRecordDefaults();
        EXPECT_EQ(readOldNodeRecord(stream, record), k >= 20 ? 1 : 0);
        EXPECT_EQ(imageOf(record), k >= 20 ? expectedConversion(second, k) : imageOf(nodeRecordDefaults()));

        record = nodeRecordDefaults();
        EXPECT_EQ(readOldNodeRecord(stream, record), 0);
        EXPECT_EQ(imageOf(record), imageOf(nodeRecordDefaults()));
        std::fclose(stream);
    }
}

TEST_F(OldNodeDatabase, RecordsComeOutInAddressOrderWithTheFirstOfEachAddress)
{
    // bytes3[0] marks each old record; the file is found under its upper-case name.
    const NetAddress addresses[] = {
        makeAddress(2, 1, 1, 0),         makeAddress(1, 1, 1, 0),      makeAddress(3, 1, 1, 0),
        makeAddress(1, 1, 1, 0, "dom"),  makeAddress(2, 1, 1, 0, "x"), makeAddress(3, 1, 1, 0, "y"),
        makeAddress(-1, 5, 5, 5),        makeAddress(1, 1, 1, -3),
        // The lowest address of all, twice: its order key is 0.
        makeAddress(-32768, -32768, -32768, -32768), makeAddress(-32768, -32768, -32768, -32768, "z"),
    };
    std::vector<OldNodeRecord> old;
    for (const NetAddress& address : addresses) {
        old.push_back(patternedOldNode(address, 1));
        old.back().bytes3[0] = static_cast<std::uint8_t>(old.size());
    }
    ASSERT_TRUE(writeOldNodeFile("ZUMEK.N11", old));

    NodeList list = loadOldNodeDatabase();
    std::vector<std::pair<Numbers, int>> contents;
    for (const NodeRecord& record : list) {
        contents.emplace_back(numbersOf(record.address), record.bytes3[0]);
    }
    const std::vector<std::pair<Numbers, int>> expected{
        {{-32768, -32768, -32768, -32768}, 9}, {{-1, 5, 5, 5}, 7}, {{1, 1, 1, -3}, 8}, {{1, 1, 1, 0}, 2},
        {{2, 1, 1, 0}, 1}, {{3, 1, 1, 0}, 3}};
    EXPECT_EQ(contents, expected);

    // And through the writer: the new file holds the converted records in that order.
    std::vector<std::uint8_t> expectedFile;
    for (int marker : {9, 7, 8, 2, 1, 3}) {
        const Image image = expectedConversion(old[static_cast<std::size_t>(marker - 1)], sizeof(OldNodeRecord));
        expectedFile.insert(expectedFile.end(), image.begin(), image.end());
    }
    EXPECT_EQ(writeNodeDatabase(std::move(list)), 0);
    EXPECT_EQ(readFileBytes("zumek.nod"), expectedFile);
}

// Many old records with many repeats, in random order and then in address order: the list holds
// each address once, from its first record in the file.
TEST_F(OldNodeDatabase, ManyRepeatedAddressesKeepTheirFirstRecordInAnyFileOrder)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> number(-2, 2);
    std::vector<OldNodeRecord> old;
    for (int i = 0; i < 3000; ++i) {
        old.push_back(patternedOldNode(makeAddress(number(random), number(random), number(random), 0), 1));
        old.back().bytes10[0] = static_cast<std::uint8_t>(i);
        old.back().bytes10[1] = static_cast<std::uint8_t>(i >> 8);
    }
    auto firstOfEach = [](const std::vector<OldNodeRecord>& records) {
        std::map<Numbers, int> first;
        for (const OldNodeRecord& record : records) {
            first.emplace(numbersOf(record.address), record.bytes10[0] | record.bytes10[1] << 8);
        }
        return std::vector<std::pair<Numbers, int>>(first.begin(), first.end());
    };
    auto loaded = [] {
        std::vector<std::pair<Numbers, int>> contents;
        for (const NodeRecord& record : loadOldNodeDatabase()) {
            contents.emplace_back(numbersOf(record.address), record.bytes10[0] | record.bytes10[1] << 8);
        }
        return contents;
    };

    ASSERT_TRUE(writeOldNodeFile("zumek.n11", old));
    EXPECT_EQ(loaded(), firstOfEach(old));

    std::stable_sort(old.begin(), old.end(), [](const OldNodeRecord& a, const OldNodeRecord& b) {
        return numbersOf(a.address) < numbersOf(b.address);
    });
    std::reverse(old.begin(), old.end());  // descending, repeats now last-first
    std::stable_sort(old.begin(), old.end(), [](const OldNodeRecord& a, const OldNodeRecord& b) {
        return numbersOf(a.address) < numbersOf(b.address);
    });
    ASSERT_TRUE(writeOldNodeFile("zumek.n11", old));
    EXPECT_EQ(loaded(), firstOfEach(old));
}

TEST_F(OldNodeDatabase, AnEmptyOrMissingOldFileGivesAnEmptyNewFile)
{
    EXPECT_TRUE(loadOldNodeDatabase().empty());
    writeFileBytes("zumek.n11", {});
    NodeList list = loadOldNodeDatabase();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(writeNodeDatabase(std::move(list)), 0);
    EXPECT_TRUE(fileExists("zumek.nod"));
    EXPECT_TRUE(readFileBytes("zumek.nod").empty());
}

}  // namespace
}  // namespace zumgrade::test
