#include "areas/area_list.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <type_traits>
#include <utility>

#include "platform/first_of_each_key.h"

namespace zumgrade {
namespace {

// Moving records within the vectors must not fail: the inserts below rely on it to keep the records
// and their keys in step, and the vector on it to move rather than copy when it grows.
static_assert(std::is_nothrow_move_constructible_v<AreaRecord> && std::is_nothrow_move_assignable_v<AreaRecord>);

// Grows `v` ahead of an insert of one element, as the vector itself would (doubling), so that the
// insert that follows cannot fail.
template <typename T>
void makeRoomForOne(std::vector<T>& v)
{
    if (v.size() == v.capacity()) {
        v.reserve(std::max<std::size_t>(16, 2 * v.capacity()));
    }
}

// Rearranges `records` so that place i holds the record that stood at place sources[i]; `sources`
// names every place once, and is used up. Each cycle of the rearrangement is followed with one
// record set aside, so that no second vector of records is needed.
void rearrange(std::vector<AreaRecord>& records, std::vector<std::size_t>& sources)
{
    for (std::size_t start = 0; start < records.size(); ++start) {
        if (sources[start] == start) {
            continue;  // in place already, or done as part of an earlier cycle
        }
        AreaRecord aside = std::move(records[start]);
        std::size_t place = start;
        while (sources[place] != start) {
            const std::size_t from = sources[place];
            records[place] = std::move(records[from]);
            sources[place] = place;
            place = from;
        }
        records[place] = std::move(aside);
        sources[place] = place;
    }
}

// The list's shape: keys_[first .. end) are the keys of the records at the same places, in strictly
// ascending order, and there are as many keys as records. Debug builds check it after a change,
// over the places the change touched.
[[maybe_unused]] bool inStep(const std::vector<AreaRecord>& records, const std::vector<AreaTagKey>& keys,
                             std::size_t first, std::size_t end)
{
    if (records.size() != keys.size() || first > end || end > keys.size()) {
        return false;
    }
    for (std::size_t i = first; i < end; ++i) {
        if (keys[i] != areaTagKey(records[i].image) || (i > first && !(keys[i - 1] < keys[i]))) {
            return false;
        }
    }
    return true;
}

// inStep over an insert's place and its two neighbours.
[[maybe_unused]] bool inStepAround(const std::vector<AreaRecord>& records, const std::vector<AreaTagKey>& keys,
                                   std::size_t place)
{
    return inStep(records, keys, place == 0 ? 0 : place - 1, std::min(place + 2, keys.size()));
}

}  // namespace

AreaTagKey areaTagKey(const AreaImage& image)
{
    return areaTagKey(std::span<const std::uint8_t>(image.tag));
}

AreaTagKey areaTagKey(std::span<const std::uint8_t> tag)
{
    tag = tag.first(std::min(tag.size(), sizeof(AreaImage{}.tag)));
    std::array<std::uint8_t, 24> bytes{};
    const auto nul = std::find(tag.begin(), tag.end(), std::uint8_t{0});
    std::copy(tag.begin(), nul, bytes.begin());
    AreaTagKey key;
    for (std::size_t w = 0; w < key.words.size(); ++w) {
        std::uint64_t word = 0;
        for (std::size_t b = 0; b < 8; ++b) {
            word = word << 8 | bytes[8 * w + b];
        }
        key.words[w] = word;
    }
    return key;
}

bool areaListInsert(AreaList& list, std::unique_ptr<AreaRecord> record)
{
    if (record == nullptr) {
        return false;
    }
    const AreaTagKey key = areaTagKey(record->image);
    auto& keys = list.keys_;
    auto& records = list.records_;

    // In-order input goes straight to the tail.
    const auto place = keys.empty() || keys.back() < key ? keys.end() : std::lower_bound(keys.begin(), keys.end(), key);
    if (place != keys.end() && *place == key) {
        return false;  // `record` and its list are released here
    }
    const auto at = place - keys.begin();
    // With room made in both vectors first, neither insert can fail, so they never get out of step.
    makeRoomForOne(keys);
    makeRoomForOne(records);
    keys.insert(keys.begin() + at, key);
    records.insert(records.begin() + at, std::move(*record));
    assert(inStepAround(records, keys, static_cast<std::size_t>(at)));
    return true;
}

AreaList areaListFromRecords(std::vector<AreaRecord> records)
{
    std::vector<AreaTagKey> keys;
    keys.reserve(records.size());
    for (const AreaRecord& record : records) {
        keys.push_back(areaTagKey(record.image));
    }

    AreaList list;
    if (std::adjacent_find(keys.begin(), keys.end(), std::greater_equal<>{}) != keys.end()) {
        // Out of order, or with repeats: the first of each tag, in tag order, take the leading
        // places; the later repeats fill the places behind them, and are released from there.
        struct Placed {
            AreaTagKey key;
            std::size_t position;
        };
        std::vector<Placed> leads;
        leads.reserve(records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            leads.push_back({keys[i], i});
        }
        sortKeepingFirstOfEachKey(leads);

        std::vector<std::size_t> sources;
        sources.reserve(records.size());
        std::vector<bool> leading(records.size(), false);
        keys.clear();
        for (const Placed& lead : leads) {
            keys.push_back(lead.key);
            sources.push_back(lead.position);
            leading[lead.position] = true;
        }
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (!leading[i]) {
                sources.push_back(i);
            }
        }
        rearrange(records, sources);
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(keys.size()), records.end());
    }
    list.records_ = std::move(records);
    list.keys_ = std::move(keys);
    assert(inStep(list.records_, list.keys_, 0, list.keys_.size()));
    return list;
}

void freeAreaList(AreaList& list)
{
    AreaList released(std::move(list));  // takes everything, and releases it here
}

}  // namespace zumgrade
