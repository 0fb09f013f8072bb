// The first-of-each-key check against a plain set, for tags in order and out of order, with and
// without room made up front, so that its table also grows while areas come; and the key set with
// the key that marks its empty slots.
#include "platform/first_of_each_key.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "areas/area_list.h"

namespace zumgrade {
namespace {

AreaTagKey keyOf(std::uint64_t n)
{
    AreaTagKey key;
    key.words = {n / 7, n % 7, n * 0x10001};
    return key;
}

TEST(FirstOfEachKey, TellsTheFirstOfEachTagAsASetWould)
{
    struct Case {
        const char* what;
        std::size_t count;
        bool shuffled;
        std::size_t most;  // room made up front; 0 when the file's size is unknown
    };
    const Case cases[] = {
        {"in order, repeats next to each other", 5000, false, 5000},
        {"shuffled, room for all", 5000, true, 5000},
        {"shuffled, no room made: the table grows", 20000, true, 0},
        {"shuffled, room for a few: the table grows", 20000, true, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Tags 0 to count/2, each twice or more.
        std::vector<std::uint64_t> tags;
        for (std::size_t i = 0; i < c.count; ++i) {
            tags.push_back(i * i % 7 == 3 ? i / 3 : i / 2);
        }
        if (c.shuffled) {
            std::shuffle(tags.begin(), tags.end(), std::mt19937(7));
        } else {
            std::sort(tags.begin(), tags.end());
        }
        FirstOfEachTag check(c.most);
        std::vector<AreaTagKey> kept;
        std::set<AreaTagKey> seen;
        for (const std::uint64_t tag : tags) {
            const AreaTagKey key = keyOf(tag);
            const bool first = check.isFirst(key, kept.size(), [&](std::size_t i) { return kept[i]; });
            ASSERT_EQ(first, seen.insert(key).second) << "tag " << tag << " after " << kept.size() << " kept";
            if (first) {
                kept.push_back(key);
            }
        }
        EXPECT_EQ(kept.size(), seen.size());
    }
}

TEST(KeySet, HoldsEveryKeyOnceTheZeroKeyIncluded)
{
    KeySet<std::uint64_t> set;
    std::set<std::uint64_t> plain;
    std::mt19937_64 random(3);
    for (int i = 0; i < 50000; ++i) {
        const std::uint64_t key = i % 1000 == 0 ? 0 : random() % 20000;
        ASSERT_EQ(set.insert(key), plain.insert(key).second) << "key " << key;
    }
    EXPECT_EQ(set.size(), plain.size());
}

}  // namespace
}  // namespace zumgrade
