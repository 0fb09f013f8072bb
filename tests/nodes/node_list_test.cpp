#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>

#include "node_fixtures.h"
#include "nodes/node_list.h"

namespace zumgrade::test {
namespace {

TEST(NodeList, DescendingAddsEachBecomeTheHead)
{
    NodeList list;
    for (std::int16_t node = 5; node >= 1; --node) {
        ASSERT_TRUE(addNodeInOrder(list, nodeAt(makeAddress(1, 1, node, 0))));
        EXPECT_EQ(list.begin()->address.node, node);
    }
    const std::vector<std::pair<Numbers, int>> expected{
        {{1, 1, 1, 0}, 0}, {{1, 1, 2, 0}, 0}, {{1, 1, 3, 0}, 0}, {{1, 1, 4, 0}, 0}, {{1, 1, 5, 0}, 0}};
    EXPECT_EQ(contentsOf(list), expected);
}

TEST(NodeList, ASecondRecordWithTheSameNumbersIsDroppedAtHeadMiddleAndEnd)
{
    NodeList list;
    for (std::int16_t zone : {1, 2, 3}) {
        ASSERT_TRUE(addNodeInOrder(list, nodeAt(makeAddress(zone, 1, 1, 0, "abc"), zone)));
    }
    const auto before = contentsOf(list);
    for (std::int16_t zone : {1, 2, 3}) {
        SCOPED_TRACE(zone);
        EXPECT_FALSE(addNodeInOrder(list, nodeAt(makeAddress(zone, 1, 1, 0, "xyz"), 99)));
        EXPECT_FALSE(addNodeInOrder(list, nodeAt(makeAddress(zone, 1, 1, 0), 98)));
        EXPECT_EQ(contentsOf(list), before);
    }
    // The kept records keep their own domains too.
    for (const NodeRecord& record : list) {
        EXPECT_EQ(record.address.domain[0], 'a');
    }
}

TEST(NodeList, ANegativeNumberSortsBeforeZeroAndPositiveOnes)
{
    struct Case {
        NetAddress negative;
        NetAddress other;
    };
    const Case cases[] = {
        {makeAddress(-1, 5, 5, 5), makeAddress(0, 0, 0, 0)},
        {makeAddress(1, -32768, 5, 5), makeAddress(1, 32767, 0, 0)},
        {makeAddress(1, 2, -1, 5), makeAddress(1, 2, 0, 0)},
        {makeAddress(1, 2, 3, -1), makeAddress(1, 2, 3, 0)},
    };
    for (const Case& c : cases) {
        NodeList list;
        addNodeInOrder(list, nodeAt(c.other, 1));
        addNodeInOrder(list, nodeAt(c.negative, 2));
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list.begin()->bytes10[0], 2) << "zone " << c.negative.zone;
    }
}

// Many records in random order with many repeats: the list must match an ordered map filled with
// first-wins inserts, and neighbours must reach each other both ways.
TEST(NodeList, RandomInsertsGiveAscendingOrderWithTheFirstOfEachAddress)
{
    std::mt19937 random(6);
    std::uniform_int_distribution<int> number(-2, 2);
    NodeList list;
    std::map<Numbers, int> expected;
    for (int i = 0; i < 3000; ++i) {
        const auto address = makeAddress(number(random), number(random), number(random), number(random),
                                         i % 2 ? "odd" : "");
        const auto marker = static_cast<std::uint8_t>(i % 251);
        const bool added = addNodeInOrder(list, nodeAt(address, marker));
        EXPECT_EQ(added, expected.emplace(numbersOf(address), marker).second);
    }
    ASSERT_EQ(list.size(), expected.size());
    const std::vector<std::pair<Numbers, int>> expectedContents(expected.begin(), expected.end());
    EXPECT_EQ(contentsOf(list), expectedContents);

    for (auto at = list.begin(); std::next(at) != list.end(); ++at) {
        EXPECT_LT(addressCompare(at->address, std::next(at)->address), 0);
        EXPECT_EQ(&*std::prev(std::next(at)), &*at);
    }
}

TEST(NodeList, StoredRecordsHaveEmptyLinks)
{
    NodeRecord record = nodeAt(makeAddress(1, 2, 3, 4));
    record.next.fill(0xAA);
    record.previous.fill(0xBB);
    NodeList list;
    addNodeInOrder(list, record);
    EXPECT_EQ(list.begin()->next, LinkSlot{});
    EXPECT_EQ(list.begin()->previous, LinkSlot{});
}

TEST(NodeList, TakesOverHeapRecordsAndReleasesEveryRecord)
{
    NodeList list;
    auto first = newNodeRecord();
    first->address = makeAddress(1, 2, 3, 0);
    auto repeat = newNodeRecord();
    repeat->address = makeAddress(1, 2, 3, 0, "other");
    EXPECT_TRUE(addNodeInOrder(list, std::move(first)));
    EXPECT_FALSE(addNodeInOrder(list, std::move(repeat)));  // released there; the sanitizer checks
    EXPECT_FALSE(addNodeInOrder(list, std::unique_ptr<NodeRecord>{}));
    EXPECT_EQ(list.size(), 1u);

    NodeList moved = std::move(list);
    EXPECT_TRUE(list.empty());  // NOLINT(bugprone-use-after-move): a moved-from list is empty
    EXPECT_EQ(moved.size(), 1u);
    freeNodeList(moved);
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(moved.begin(), moved.end());
}

}  // namespace
}  // namespace zumgrade::test
