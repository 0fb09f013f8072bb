// AddressList against a plain model that walks a vector exactly as the list algorithms describe,
// over random operation sequences on a small set of colliding addresses.
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "address/address_list.h"
#include "address_test_support.h"

namespace zumgrade {
namespace {

using test::Image;
using test::imageOf;

// The expected behaviour in its simplest form: entries in list order, and the cursor as an index
// into them, disengaged when it is on no entry. The methods return what the list functions should
// return and also leave the cursor where those should leave it, so a test can compare both after
// an operation.
struct ModelList {
    std::vector<NetAddress> entries;
    std::optional<std::size_t> cursor;

    // Once this is inlined, g++ 12 takes the value of a disengaged position for read
    // (-Wmaybe-uninitialized, a known false positive): it is read only when engaged.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    // An engaged position must be below entries.size(). The pointer leads into the vector, so it
    // holds only until the next add or remove.
    const NetAddress* at(std::optional<std::size_t> position) const
    {
        return position ? &entries[*position] : nullptr;
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    const NetAddress* first()
    {
        cursor = entries.empty() ? std::nullopt : std::optional<std::size_t>(0);
        return at(cursor);
    }
    const NetAddress* next()
    {
        // A cursor on no entry stays there instead of starting over. Stepping off the end clears
        // it: with 3 entries and the cursor at 2, 3 < 3 fails and the result is null.
        if (cursor) {
            cursor = *cursor + 1 < entries.size() ? std::optional<std::size_t>(*cursor + 1) : std::nullopt;
        }
        return at(cursor);
    }
    // The search moves the cursor by first() and next(), so it ends on the earliest match, or on
    // no entry when the walk runs out.
    int contains(const NetAddress& x)
    {
        for (const NetAddress* e = first(); e != nullptr; e = next()) {
            if (addressEqual(*e, x)) {
                return 1;
            }
        }
        return 0;
    }
    const NetAddress* entryAt(int n)
    {
        // A negative n has to be caught before first(), which would otherwise return entry 0, as
        // the loop below makes no step for it.
        if (n < 0) {
            cursor.reset();
            return nullptr;
        }
        const NetAddress* e = first();
        // An n beyond the end stops at null: with 3 entries and n = 3, the third step leaves the
        // last entry and clears the cursor.
        for (int step = 0; e != nullptr && step < n; ++step) {
            e = next();
        }
        return e;
    }
    // There are two ways to be refused, and they differ in the cursor: an equal entry keeps the
    // cursor on itself, whereas a sorted walk that meets the same order position leaves it
    // cleared.
    int add(const NetAddress& x, int keepSorted)
    {
        if (contains(x)) {
            return 0;
        }
        cursor.reset();
        if (keepSorted == 0 || entries.empty()) {
            entries.push_back(x);
            return 1;
        }
        std::size_t place = 0;
        // The walk stops at the first entry that is not below x and does not assume a sorted list.
        // With 3:1/1 and 1:1/1 appended in that order, a sorted 2:1/1 goes to index 0, in front of
        // 3:1/1.
        while (place < entries.size() && addressCompare(entries[place], x) < 0) {
            ++place;
        }
        // This is reached only when addressEqual found no match, yet addressCompare can still give
        // 0, as for 1:2/3@xyz and 1:2/3@abc, whose numbers agree and whose domains differ.
        if (place < entries.size() && addressCompare(entries[place], x) == 0) {
            return 0;
        }
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(place), x);
        return 1;
    }
    // After a removal the cursor goes to the entry before the removed one; if the head was
    // removed, to the new head; if nothing is left, to none. Without a match it is cleared as
    // well.
    int remove(const NetAddress& x)
    {
        cursor.reset();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (addressEqual(entries[i], x)) {
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
                if (i > 0) {
                    cursor = i - 1;
                } else if (!entries.empty()) {
                    cursor = 0;
                }
                return 1;
            }
        }
        return 0;
    }
};

// Turns a result into a value that compares by content, with null as a value of its own. The list
// and the model return pointers to different objects, so the pointers themselves could not be
// compared.
std::optional<Image> imageOrNone(const NetAddress* address)
{
    return address != nullptr ? std::optional<Image>(imageOf(*address)) : std::nullopt;
}

class RandomAddresses {
public:
    explicit RandomAddresses(std::uint32_t seed) : random_(seed) {}

    // Gives 0 to below - 1, both included, so below must be at least 1.
    int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }

    // Few distinct numbers and domains so that repeats and same-number groups are common; the
    // bytes behind the domain's NUL vary so that images tell entries apart.
    NetAddress address()
    {
        static const char* const domains[] = {"", "a", "b", "c"};
        // The ranges 3, 2, 3 and 2 allow only 36 sets of numbers, with 4 domains each. The first
        // number runs from -1 to 1, so that the wildcard value takes part too.
        NetAddress a = makeAddress(static_cast<std::int16_t>(pick(3) - 1), static_cast<std::int16_t>(pick(2)),
                                   static_cast<std::int16_t>(pick(3)), static_cast<std::int16_t>(pick(2)),
                                   domains[pick(4)]);
        a.domain[11] = static_cast<std::uint8_t>(pick(256));
        return a;
    }

private:
    std::mt19937 random_;
};

TEST(AddressListModel, RandomOperationsMatchThePlainWalk)
{
    RandomAddresses random(20240611);
    for (int sequence = 0; sequence < 600; ++sequence) {
        AddressList list = newAddressList();
        ModelList model;
        for (int step = 0; step < 80; ++step) {
            NetAddress out;
            const NetAddress x = random.address();
            // The 20 values weight the operations: 12 of them add and 2 remove, so the lists tend
            // to grow and the later steps work on lists with several entries.
            const int op = random.pick(20);
            SCOPED_TRACE("sequence " + std::to_string(sequence) + " step " + std::to_string(step) + " op " +
                         std::to_string(op));
            if (op < 7) {
                // A third of these adds append, and a third of those in the next branch are
                // sorted. The mixture leaves lists out of order, where a sorted add depends on the
                // exact walk.
                const int keepSorted = random.pick(3) == 0 ? 0 : 1;
                ASSERT_EQ(addressListAdd(list, x, keepSorted), model.add(x, keepSorted));
            } else if (op < 12) {
                const int keepSorted = random.pick(3) == 0 ? 1 : 0;
                ASSERT_EQ(addressListAdd(list, x, keepSorted), model.add(x, keepSorted));
            } else if (op < 14) {
                ASSERT_EQ(addressListRemove(list, x), model.remove(x));
            } else if (op == 14) {
                ASSERT_EQ(addressListContains(list, x), model.contains(x));
            } else if (op == 15) {
                ASSERT_EQ(imageOrNone(addressListFirst(list, out)), imageOrNone(model.first()));
            } else if (op == 16) {
                ASSERT_EQ(imageOrNone(addressListNext(list, out)), imageOrNone(model.next()));
            } else if (op == 17) {
                // The index runs from -1 to the count plus 1: with 2 entries, from -1 to 3. Both
                // ends lie outside the list and must give no entry.
                const int n = random.pick(static_cast<int>(model.entries.size()) + 3) - 1;
                ASSERT_EQ(imageOrNone(addressListAt(list, n, out)), imageOrNone(model.entryAt(n)));
            } else if (op == 18) {
                // Through the stream form and back, in either mode.
                const FilePtr stream(std::tmpfile());
                ASSERT_EQ(writeAddressList(list, stream.get()), 1);
                std::rewind(stream.get());
                const int keepSorted = random.pick(2);
                // Reading in sorted mode can drop entries that append mode had let in, so the
                // model is rebuilt by adding its own entries again in the same mode. That also
                // yields the cursor expected after a read.
                list = readAddressList(stream.get(), keepSorted);
                ModelList reread;
                for (const NetAddress& e : model.entries) {
                    reread.add(e, keepSorted);
                }
                model = reread;
            } else {
                // Moving out and back must change nothing, cursor included, so the model has no
                // step here. The second move also assigns to a list that has just been moved from.
                AddressList moved = std::move(list);
                list = std::move(moved);
            }
            // Checked after every operation, since a wrong cursor would otherwise show only later.
            // Current is used because it does not move the cursor.
            ASSERT_EQ(imageOrNone(addressListCurrent(list, out)), imageOrNone(model.at(model.cursor)));
            ASSERT_EQ(addressListCount(list), static_cast<int>(model.entries.size()));
        }
        // The full comparison waits for the end of the sequence, because walking the list moves
        // the cursor and would disturb the steps.
        std::vector<Image> listed;
        NetAddress out;
        for (const NetAddress* e = addressListFirst(list, out); e != nullptr; e = addressListNext(list, out)) {
            listed.push_back(imageOf(*e));
        }
        std::vector<Image> expected;
        for (const NetAddress& e : model.entries) {
            expected.push_back(imageOf(e));
        }
        ASSERT_EQ(listed, expected) << "sequence " << sequence;
    }
}

TEST(AddressListModel, ReadingMatchesAddingOneByOne)
{
    RandomAddresses random(7);
    for (int sequence = 0; sequence < 1000; ++sequence) {
        std::vector<std::uint8_t> bytes;
        ModelList model;
        const int keepSorted = random.pick(2);
        // From 0 to 39 entries, so a stream with nothing but its end is covered as well.
        const int count = random.pick(40);
        for (int i = 0; i < count; ++i) {
            const NetAddress x = random.address();
            // The byte given with each entry is 1 to 255 and never 0, because a 0 ends the stream,
            // as the one pushed after the loop does.
            test::appendAddressEntry(bytes, static_cast<std::uint8_t>(1 + random.pick(255)), x);
            model.add(x, keepSorted);
        }
        bytes.push_back(0);
        const FilePtr stream = test::streamWith(bytes);
        AddressList list = readAddressList(stream.get(), keepSorted);
        SCOPED_TRACE("sequence " + std::to_string(sequence));
        NetAddress out;
        // The cursor left by reading is compared first; the walk below would move it.
        ASSERT_EQ(imageOrNone(addressListCurrent(list, out)), imageOrNone(model.at(model.cursor)));
        std::vector<Image> listed;
        for (const NetAddress* e = addressListFirst(list, out); e != nullptr; e = addressListNext(list, out)) {
            listed.push_back(imageOf(*e));
        }
        std::vector<Image> expected;
        for (const NetAddress& e : model.entries) {
            expected.push_back(imageOf(e));
        }
        ASSERT_EQ(listed, expected);
    }
}

// Lists longer than the reader gathers at once and than the writer hands over in one piece: read
// in either mode from input in ascending or in any order, changed, then written.
TEST(AddressListModel, LongListsMatchThePlainWalkFromReadingToWriting)
{
    std::mt19937 random(515);
    const auto pick = [&](int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); };
    const auto address = [&](int node) {
        static const char* const domains[] = {"", "a", "b"};
        NetAddress a = makeAddress(1, static_cast<std::int16_t>(pick(2)), static_cast<std::int16_t>(node), 0,
                                   domains[pick(3)]);
        a.domain[11] = static_cast<std::uint8_t>(pick(256));
        return a;
    };
    for (int sequence = 0; sequence < 30; ++sequence) {
        // Mode and input order vary independently: sequences 0 and 3 both read ascending input,
        // the first in append mode and the second in sorted mode.
        const int keepSorted = sequence % 2;
        const bool ascendingInput = sequence % 3 == 0;
        std::vector<std::uint8_t> bytes;
        ModelList model;
        const int count = 100 + pick(400);
        for (int i = 0; i < count; ++i) {
            // Ascending input uses i itself, so no two entries share their numbers. Otherwise 100
            // to 499 draws from 250 nodes bring many repeats, which the read must refuse as single
            // adds would.
            NetAddress x = address(ascendingInput ? i : pick(250));
            if (ascendingInput) {
                // With the net fixed, the node alone decides the order; a net drawn from 0 and 1
                // would break the ascending run.
                x.net = 0;
            }
            test::appendAddressEntry(bytes, 1, x);
            model.add(x, keepSorted);
        }
        bytes.push_back(0);
        const FilePtr in = test::streamWith(bytes);
        AddressList list = readAddressList(in.get(), keepSorted);
        SCOPED_TRACE("sequence " + std::to_string(sequence));
        NetAddress out;
        ASSERT_EQ(imageOrNone(addressListCurrent(list, out)), imageOrNone(model.at(model.cursor)));

        for (int step = 0; step < 300; ++step) {
            const NetAddress x = address(pick(260));
            const int op = pick(6);
            SCOPED_TRACE("step " + std::to_string(step) + " op " + std::to_string(op));
            if (op < 2) {
                // Here op is 0 or 1 and serves directly as the mode: append for 0, sorted for 1.
                ASSERT_EQ(addressListAdd(list, x, op), model.add(x, op));
            } else if (op == 2) {
                ASSERT_EQ(addressListRemove(list, x), model.remove(x));
            } else if (op == 3) {
                ASSERT_EQ(addressListContains(list, x), model.contains(x));
            } else {
                // Runs from 0 to the count itself, so the position just past the end is tried,
                // also on an empty list.
                const int n = pick(static_cast<int>(model.entries.size()) + 1);
                ASSERT_EQ(imageOrNone(addressListAt(list, n, out)), imageOrNone(model.entryAt(n)));
            }
            ASSERT_EQ(imageOrNone(addressListCurrent(list, out)), imageOrNone(model.at(model.cursor)));
            ASSERT_EQ(addressListCount(list), static_cast<int>(model.entries.size()));
        }

        const FilePtr written(std::tmpfile());
        ASSERT_EQ(writeAddressList(list, written.get()), 1);
        // The output is compared byte for byte with the one built from the model, which checks the
        // order and content of the entries as well as the framing around them.
        ASSERT_EQ(test::contentsOf(written.get()), test::addressListBytes(model.entries));
    }
}

}  // namespace
}  // namespace zumgrade
