// The first-of-each-tag check against a plain set, for tags in order and out of order, with and
// without room made up front, so that its table also grows while areas come.
#include "areas/first_of_each_tag.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace zumgrade {
namespace {

AreaTagKey keyOf(std::uint64_t n)
{
    AreaTagKey key;
    key.words = {n / 7, n % 7, n * 0x10001};
    return key;
}

TEST(FirstOfEachTag, TellsTheFirstOfEachTagAsASetWould)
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

}  // namespace
}  // namespace zumgrade
