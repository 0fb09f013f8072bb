/*
 * Adds records to the ordered node list, one at a time or from a whole vector, then reads it back
 * as address numbers with a marker and compares that with what is expected. Order and identity
 * rest on the four signed address numbers alone: the domain text does not count, and the first
 * record stored for an address stays. The random tests use fixed seeds, so a failing run can be
 * repeated with the same build. The last tests look at ownership and at the link bytes, which must
 * come out empty whatever the caller left in them.
 */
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
        // Each node number is lower than the present head, so the add has to go in front: after
        // node 3 the list reads 3, 4, 5.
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
        // The zone doubles as the marker, so a 99 or 98 in the contents later would mean that a
        // repeat had replaced the kept record.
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
    // Read as unsigned, -1 would be 65535 and sort last. In the first three pairs the numbers
    // after the negative one are larger than the other address's, so only the first difference may
    // decide.
    const Case cases[] = {
        {makeAddress(-1, 5, 5, 5), makeAddress(0, 0, 0, 0)},
        {makeAddress(1, -32768, 5, 5), makeAddress(1, 32767, 0, 0)},
        {makeAddress(1, 2, -1, 5), makeAddress(1, 2, 0, 0)},
        {makeAddress(1, 2, 3, -1), makeAddress(1, 2, 3, 0)},
    };
    for (const Case& c : cases) {
        NodeList list;
        addNodeInOrder(list, nodeAt(c.other, 1));
        // Added second, so it heads the list only if it was sorted there.
        addNodeInOrder(list, nodeAt(c.negative, 2));
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list.begin()->bytes10[0], 2) << "zone " << c.negative.zone;
    }
}

// Many records in random order with many repeats: the list must match an ordered map filled with
// first-wins inserts, and neighbours must reach each other both ways. The list is built both by
// one add per record and from all records at once.
TEST(NodeList, RandomInsertsGiveAscendingOrderWithTheFirstOfEachAddress)
{
    std::mt19937 random(6);
    // Five values in four places give 625 addresses, so at least 2375 of the 3000 records are
    // repeats.
    std::uniform_int_distribution<int> number(-2, 2);
    NodeList list;
    std::vector<NodeRecord> records;
    std::map<Numbers, int> expected;
    for (int i = 0; i < 3000; ++i) {
        const auto address = makeAddress(number(random), number(random), number(random), number(random),
                                         i % 2 ? "odd" : "");
        const auto marker = static_cast<std::uint8_t>(i % 251);
        records.push_back(nodeAt(address, marker));
        const bool added = addNodeInOrder(list, records.back());
        // The map's emplace is true only for a new key, which is the answer the add must give.
        EXPECT_EQ(added, expected.emplace(numbersOf(address), marker).second);
    }
    const std::vector<std::pair<Numbers, int>> expectedContents(expected.begin(), expected.end());
    const NodeList fromAll = nodeListOf(records);

    for (const NodeList* built : std::initializer_list<const NodeList*>{&list, &fromAll}) {
        ASSERT_EQ(built->size(), expected.size());
        EXPECT_EQ(contentsOf(*built), expectedContents);
        // Stepping past begin needs a list that is not empty; the size assertion above makes sure
        // of that.
        for (auto at = built->begin(); std::next(at) != built->end(); ++at) {
            EXPECT_LT(addressCompare(at->address, std::next(at)->address), 0);
            // Compares the places of the two records and not their contents, so the way back must
            // lead to the very same record.
            EXPECT_EQ(&*std::prev(std::next(at)), &*at);
        }
    }
}

TEST(NodeOrderKey, OrdersAsAddressCompareDoes)
{
    std::mt19937 random(7);
    const std::int16_t extremes[] = {-32768, -1, 0, 1, 32767};
    std::uniform_int_distribution<int> pick(0, 4);
    std::uniform_int_distribution<int> any(-32768, 32767);
    // About half the numbers are extremes, where a mistake in sign or range would show in the key.
    auto number = [&] { return random() % 2 ? extremes[pick(random)] : static_cast<std::int16_t>(any(random)); };
    auto sign = [](auto v) { return (v > 0) - (v < 0); };
    for (int i = 0; i < 20000; ++i) {
        const NetAddress a = makeAddress(number(), number(), number(), number(), "a");
        NetAddress b = makeAddress(number(), number(), number(), number(), "b");
        if (i % 3 == 0) {
            // For i = 3 the pair shares zone and net, for i = 6 the zone at least, so the later
            // numbers get to decide.
            b.zone = a.zone;  // also pairs that agree in the first numbers
            b.net = i % 2 ? a.net : b.net;
        }
        const std::uint64_t ka = addressOrderKey(a);
        const std::uint64_t kb = addressOrderKey(b);
        // The keys are compared and not subtracted, because an unsigned difference is never
        // negative.
        ASSERT_EQ(sign(addressCompare(a, b)), (ka > kb) - (ka < kb)) << i;
    }
}

TEST(NodeList, StoredRecordsHaveEmptyLinks)
{
    auto withLinks = [](const NetAddress& address) {
        NodeRecord record = nodeAt(address);
        record.next.fill(0xAA);
        record.previous.fill(0xBB);
        return record;
    };
    const NodeRecord low = withLinks(makeAddress(1, 2, 3, 4));
    const NodeRecord high = withLinks(makeAddress(1, 2, 3, 5));

    NodeList added;
    addNodeInOrder(added, high);
    addNodeInOrder(added, low);  // before the first one
    addNodeInOrder(added, withLinks(makeAddress(1, 2, 3, 6)));  // after the last one
    // The same two records come ascending and then descending, so the links must be empty whether
    // or not they need reordering.
    const NodeList inOrder = nodeListOf({low, high});
    const NodeList outOfOrder = nodeListOf({high, low});
    for (const NodeList* list : std::initializer_list<const NodeList*>{&added, &inOrder, &outOfOrder}) {
        for (const NodeRecord& record : *list) {
            EXPECT_EQ(record.next, LinkSlot{});
            EXPECT_EQ(record.previous, LinkSlot{});
        }
    }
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
    // An empty pointer is refused like a repeat and leaves the list as it was.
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
