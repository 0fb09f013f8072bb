// The area list: order, the first-wins rule and the neighbours of each area.
#include "areas/area_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "area_file_bytes.h"

namespace zumgrade {
namespace {

std::unique_ptr<AreaRecord> area(std::string_view tag)
{
    auto record = std::make_unique<AreaRecord>();
    test::putText(record->image.tag, tag);
    return record;
}

TEST(AreaList, NeighboursFollowTagOrderBothWays)
{
    AreaList list;
    for (const char* tag : {"MIDDLE", "ZULU", "ALPHA"}) {
        EXPECT_TRUE(areaListInsert(list, area(tag)));
    }
    EXPECT_FALSE(areaListInsert(list, area("ZULU")));
    EXPECT_FALSE(areaListInsert(list, nullptr));

    std::vector<std::string> forward;
    for (const AreaRecord& record : list) {
        forward.push_back(areaTag(record.image));
    }
    EXPECT_EQ(forward, (std::vector<std::string>{"ALPHA", "MIDDLE", "ZULU"}));

    auto tail = std::prev(list.end());
    EXPECT_EQ(areaTag(tail->image), "ZULU");
    EXPECT_EQ(areaTag((--tail)->image), "MIDDLE");
    EXPECT_EQ(areaTag((--tail)->image), "ALPHA");
    EXPECT_EQ(tail, list.begin());

    freeAreaList(list);
    EXPECT_TRUE(list.empty());
}

// Tag number `n` of an ascending run: K100000, K100001, ...
std::string ascendingTag(int n)
{
    std::string tag = "K";
    tag += std::to_string(100000 + n);
    return tag;
}

// Tags partly in order and partly not, with many repeated tags.
std::vector<std::string> mixedTags()
{
    std::mt19937 random(7);
    std::vector<std::string> tags;
    for (int i = 0; i < 3000; ++i) {
        std::string tag;
        if (i % 3 != 0) {
            tag = ascendingTag(i);
        } else {
            const std::size_t length = 1 + random() % 3;
            for (std::size_t k = 0; k < length; ++k) {
                tag.push_back("aAzZ\x7F\x80\xE9"[random() % 7]);
            }
        }
        tags.push_back(tag);
    }
    return tags;
}

// The positions of the tags that a list must keep, in its order, found another way: a stable sort
// on unsigned bytes that keeps the first record of each tag.
std::vector<std::size_t> modelOrder(const std::vector<std::string>& tags)
{
    std::vector<std::size_t> model(tags.size());
    for (std::size_t i = 0; i < model.size(); ++i) {
        model[i] = i;
    }
    const auto unsignedLess = [&](std::size_t a, std::size_t b) {
        return std::lexicographical_compare(tags[a].begin(), tags[a].end(), tags[b].begin(), tags[b].end(),
                                            [](char x, char y) {
                                                return static_cast<unsigned char>(x) <
                                                       static_cast<unsigned char>(y);
                                            });
    };
    std::stable_sort(model.begin(), model.end(), unsignedLess);
    model.erase(std::unique(model.begin(), model.end(),
                            [&](std::size_t a, std::size_t b) { return tags[a] == tags[b]; }),
                model.end());
    return model;
}

// Each record carries its position among the tags in values[0].
std::vector<std::size_t> keptPositions(const AreaList& list)
{
    std::vector<std::size_t> kept;
    for (const AreaRecord& record : list) {
        kept.push_back(static_cast<std::size_t>(record.image.values[0].value()));
    }
    return kept;
}

// The list built record by record through areaListInsert, and all at once from a vector of records
// in the same order, against the model.
TEST(AreaList, MatchesStableSortKeepingFirstOfEachTag)
{
    std::vector<std::string> ascending;
    std::vector<std::string> ascendingWithRepeats;
    for (int i = 0; i < 1000; ++i) {
        ascending.push_back(ascendingTag(i));
        ascendingWithRepeats.insert(ascendingWithRepeats.end(), 1 + i % 3, ascending.back());
    }
    const std::string fullWidth(21, '\xE9');  // no NUL inside the field
    struct Case {
        const char* name;
        std::vector<std::string> tags;
    };
    const std::vector<Case> cases = {
        {"partly in order", mixedTags()},
        {"in order", ascending},
        {"in order with repeats", ascendingWithRepeats},
        {"tags filling the field", {fullWidth, fullWidth.substr(1), fullWidth, "\xE9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::size_t> model = modelOrder(c.tags);

        AreaList inserted;
        std::vector<AreaRecord> records(c.tags.size());
        for (std::size_t i = 0; i < c.tags.size(); ++i) {
            auto record = area(c.tags[i]);
            record->image.values[0] = static_cast<std::int16_t>(i);
            records[i].image = record->image;
            areaListInsert(inserted, std::move(record));
        }
        EXPECT_EQ(keptPositions(inserted), model);
        EXPECT_EQ(keptPositions(areaListFromRecords(std::move(records))), model);
    }
}

}  // namespace
}  // namespace zumgrade
