/*
 * Checks that a node list written to zumek.nod and read back keeps its records and their order,
 * and that failures leave the directory as it was. Each test works in a scratch directory, builds
 * records filled with a pattern, and compares whole record images, so a single wrong byte shows.
 * The expected bytes are put together here, with both link fields cleared, because links mean
 * nothing in a file. Reading is tested on files made by hand: out of order, with repeated
 * addresses, or with a part of a record at the end.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "node_fixtures.h"
#include "nodes/node_database.h"
#include "support/file_size_limit.h"
#include "support/scratch_dir.h"

namespace zumgrade::test {
namespace {

// A record whose every byte after the address tells where it stands, so that a moved or lost
// byte shows.
NodeRecord patternedNode(const NetAddress& address, std::uint8_t seed)
{
    // The pattern fills the whole record first, so the address has to be set after it.
    NodeRecord record = patternedRecord<NodeRecord>(seed);
    record.address = address;
    return record;
}

// Keeps the records in the order given and sorts nothing, so a test can state the expected order
// or build a file in disorder.
std::vector<std::uint8_t> fileOf(std::initializer_list<NodeRecord> records)
{
    std::vector<std::uint8_t> bytes;
    for (const NodeRecord& record : records) {
        appendImage(bytes, record);
    }
    return bytes;
}

// Works on a copy and gives the record as it should stand in a file; the pattern had filled both
// links with other bytes.
NodeRecord withEmptyLinks(NodeRecord record)
{
    record.next = {};
    record.previous = {};
    return record;
}

TEST(WriteNodeDatabase, AnEmptyListGivesAnEmptyFileEvenOverAnOldOne)
{
    ScratchDir dir;
    writeFileBytes("zumek.nod", std::vector<std::uint8_t>(500, 7));
    // Called with the list alone, the function returns a number, 0 for success. With a
    // NewFilePlace it returns an Outcome that also carries a reason.
    EXPECT_EQ(writeNodeDatabase(NodeList{}), 0);
    EXPECT_TRUE(fileExists("zumek.nod"));
    EXPECT_TRUE(readFileBytes("zumek.nod").empty());
}

TEST(WriteNodeDatabase, WritesTheRecordsInAddressOrderWithZeroLinksAndReadsThemBack)
{
    ScratchDir dir;
    const NodeRecord a = patternedNode(makeAddress(1, 2, 3, 0), 10);
    const NodeRecord b = patternedNode(makeAddress(1, 2, 3, 1), 20);
    const NodeRecord c = patternedNode(makeAddress(2, 0, 0, 0), 30);
    NodeList list;
    // Added as c, a, b, so the order expected below can only come from the sorting: 1:2/3.0,
    // 1:2/3.1, then 2:0/0.0.
    for (const NodeRecord* record : {&c, &a, &b}) {
        addNodeInOrder(list, *record);
    }
    const Outcome written = writeNodeDatabase(std::move(list), NewFilePlace{});
    EXPECT_TRUE(written.ok());
    EXPECT_EQ(written.reason(), "");

    const auto expected = fileOf({withEmptyLinks(a), withEmptyLinks(b), withEmptyLinks(c)});
    EXPECT_EQ(readFileBytes("zumek.nod"), expected);

    const NodeList back = readNodeDatabase();
    std::vector<std::uint8_t> readBack;
    for (const NodeRecord& record : back) {
        const auto image = imageOf(record);
        readBack.insert(readBack.end(), image.begin(), image.end());
    }
    EXPECT_EQ(readBack, expected);
}

// Enough records to take several blocks both when writing and when reading.
TEST(WriteNodeDatabase, ManyRecordsGoOutAndComeBackWhole)
{
    ScratchDir dir;
    NodeList list;
    std::vector<std::uint8_t> expected;
    // 2500 records of 286 bytes make 715000 bytes. Record 1234 gets net 12 and node 34, so the
    // addresses are distinct and already ascending, and `expected` can be built alongside. The
    // seed repeats after 256 records, but the address still tells them apart.
    for (int i = 0; i < 2500; ++i) {
        const NodeRecord record =
            patternedNode(makeAddress(1, static_cast<std::int16_t>(i / 100), static_cast<std::int16_t>(i % 100), 0),
                          static_cast<std::uint8_t>(i));
        ASSERT_TRUE(addNodeInOrder(list, record));
        const auto image = imageOf(withEmptyLinks(record));
        expected.insert(expected.end(), image.begin(), image.end());
    }
    ASSERT_EQ(writeNodeDatabase(std::move(list)), 0);
    EXPECT_EQ(readFileBytes("zumek.nod"), expected);

    std::vector<std::uint8_t> readBack;
    for (const NodeRecord& record : readNodeDatabase()) {
        const auto image = imageOf(record);
        readBack.insert(readBack.end(), image.begin(), image.end());
    }
    EXPECT_EQ(readBack, expected);
}

TEST(WriteNodeDatabase, ReplacesTheFileWhateverTheCaseOfItsName)
{
    ScratchDir dir;
    writeFileBytes("ZUMEK.NOD", std::vector<std::uint8_t>(286, 1));
    NodeList list;
    addNodeInOrder(list, patternedNode(makeAddress(1, 1, 1, 0), 0));
    EXPECT_EQ(writeNodeDatabase(std::move(list)), 0);
    // One entry under the old spelling: the write must neither add a second file in lower case nor
    // rename the first.
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"ZUMEK.NOD"});
    EXPECT_EQ(readFileBytes("ZUMEK.NOD"), fileOf({withEmptyLinks(patternedNode(makeAddress(1, 1, 1, 0), 0))}));
}

// A write that fails part way (here: the file size limit) must be reported, and must leave the
// file that was there before and no temporary behind.
TEST(WriteNodeDatabase, AFailedWriteIsReportedAndLeavesTheOldFile)
{
    ScratchDir dir;
    const std::vector<std::uint8_t> old(300, 5);
    writeFileBytes("zumek.nod", old);
    NodeList list;
    // 2000 records of 286 bytes come to 572000 bytes, well over the limit of 100000 set below, so
    // the write fails after it has begun.
    for (std::int16_t node = 0; node < 2000; ++node) {
        addNodeInOrder(list, nodeAt(makeAddress(1, 1, node, 0)));
    }

    Outcome result;
    {
        // The limit lives only to the end of this block, while `result` is declared outside so
        // that it can still be examined afterwards.
        const FileSizeLimit limit(100000);
        ASSERT_TRUE(limit.ok());
        result = writeNodeDatabase(std::move(list), NewFilePlace{});
    }

    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.reason(), std::strerror(EFBIG));
    EXPECT_EQ(readFileBytes("zumek.nod"), old);
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"zumek.nod"});
}

TEST(WriteNodeDatabase, AFileThatCannotBePutInPlaceIsReported)
{
    ScratchDir dir;
    // A directory of that name can't be replaced by a file, so the records can be written but not
    // put in place.
    std::filesystem::create_directory("zumek.nod");
    NodeList list;
    addNodeInOrder(list, nodeAt(makeAddress(1, 1, 1, 0)));
    const Outcome result = writeNodeDatabase(std::move(list), NewFilePlace{});
    EXPECT_FALSE(result.ok());
    // Only some reason is asked for, not a certain wording.
    EXPECT_FALSE(result.reason().empty());
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"zumek.nod"});
}

TEST(ReadNodeDatabase, TakesWholeRecordsOnlyInAddressOrderWithTheFirstOfEachAddress)
{
    ScratchDir dir;
    NodeRecord b = patternedNode(makeAddress(2, 1, 1, 0), 1);
    b.next.fill(0xEE);  // stored links mean nothing and are not taken
    const NodeRecord a = patternedNode(makeAddress(1, 1, 1, 0), 2);
    const NodeRecord bAgain = patternedNode(makeAddress(2, 1, 1, 0, "other"), 3);
    const NodeRecord c = patternedNode(makeAddress(3, 1, 1, 0), 4);
    const NodeRecord aAgain = patternedNode(makeAddress(1, 1, 1, 0), 5);
    // The file order is 2, 1, 2, 3, 1. The second 2:1/1 differs in its last address part, yet it
    // counts as the same address and is dropped.
    auto bytes = fileOf({b, a, bAgain, c, aAgain});
    const auto part = imageOf(patternedNode(makeAddress(0, 0, 0, 0), 6));
    // 100 of 286 bytes. Its address 0:0/0 would sort before all others, so a part wrongly taken as
    // a record would show at the head of the list.
    bytes.insert(bytes.end(), part.begin(), part.begin() + 100);
    writeFileBytes("zumek.nod", bytes);

    const NodeList list = readNodeDatabase();
    ASSERT_EQ(list.size(), 3u);
    auto at = list.begin();
    EXPECT_EQ(imageOf(*at++), imageOf(withEmptyLinks(a)));
    EXPECT_EQ(imageOf(*at++), imageOf(withEmptyLinks(b)));
    EXPECT_EQ(imageOf(*at++), imageOf(withEmptyLinks(c)));
}

TEST(ReadNodeDatabase, TwoWholeRecordsAndAHundredBytesGiveTwoRecords)
{
    ScratchDir dir;
    auto bytes = fileOf({patternedNode(makeAddress(1, 1, 1, 0), 1), patternedNode(makeAddress(1, 1, 2, 0), 2)});
    // 2 * 286 + 100 = 672 bytes: two whole records, and a rest that must not become a third.
    bytes.resize(bytes.size() + 100, 9);
    writeFileBytes("zumek.nod", bytes);
    EXPECT_EQ(readNodeDatabase().size(), 2u);
}

TEST(ReadNodeDatabase, FindsTheFileWhateverTheCaseOfItsNameAndIsEmptyWithoutOne)
{
    ScratchDir dir;
    // A missing file is no error but an empty list.
    EXPECT_TRUE(readNodeDatabase().empty());
    writeFileBytes("Zumek.Nod", fileOf({patternedNode(makeAddress(1, 1, 1, 0), 1)}));
    EXPECT_EQ(readNodeDatabase().size(), 1u);
}

}  // namespace
}  // namespace zumgrade::test
