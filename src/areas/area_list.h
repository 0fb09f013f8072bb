// The area list: the areas in ascending order of their tags, at most one area per tag.
//
// Shape: the records themselves, by value, in one vector in ascending tag order, and beside them a
// vector of their sort keys (24 bytes each), so that a search reads the small keys and not the
// records. The list owns the records, and each record owns its address list, so dropping the list
// releases everything. A record's next and previous areas are its neighbours in the vector; the
// list's iterators step both ways (and jump: they are the vector's own), begin() is the area with
// the lowest tag and std::prev(end()) the one with the highest. Any insert may move the records, so
// it invalidates every iterator, pointer and reference into the list.
//
// Tags compare as byte strings of unsigned bytes: case counts, "Z" sorts before "a" and "AB" before
// "ABC". Only the bytes before the tag's NUL, and never more than its 21 bytes, take part.
//
// Cost: areaListFromRecords, which the loaders use, costs n log n for records in any order and is
// linear for records that come in ascending order. areaListInsert puts a record whose tag sorts
// after every tag in the list at the tail in amortised constant time; any other insert costs a
// search of log n plus moving every record behind its place, so n inserts in no order cost n^2.
// Gather records and hand them to areaListFromRecords instead.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "areas/area_record.h"
#include "platform/first_of_each_key.h"

namespace zumgrade {

// The sort key of a tag: its 21 bytes, zero from the NUL on, as three big-endian words (the last
// three bytes zero). Comparing keys compares the tags as the list orders them.
struct AreaTagKey {
    std::array<std::uint64_t, 3> words{};

    auto operator<=>(const AreaTagKey&) const = default;
};

// The key of a record's tag, and of the 21 bytes of a tag field.
AreaTagKey areaTagKey(const AreaImage& image);
AreaTagKey areaTagKey(std::span<const std::uint8_t> tag);

// Spreads a tag key over 64 bits, for a KeySet of tags.
struct SpreadTagKey {
    std::uint64_t operator()(const AreaTagKey& key) const
    {
        std::uint64_t h = 0;
        for (const std::uint64_t word : key.words) {
            h = (h ^ word) * 0x9E3779B97F4A7C15ULL;
            h ^= h >> 29;
        }
        return h;
    }
};

// Tells, as areas are read, whether a tag comes for the first time.
using FirstOfEachTag = FirstOfEachKey<AreaTagKey, SpreadTagKey>;

class AreaList {
    using Records = std::vector<AreaRecord>;

public:
    // A record reached through a mutable iterator may be changed in every part but its tag.
    using iterator = Records::iterator;
    using const_iterator = Records::const_iterator;

    AreaList() = default;
    AreaList(AreaList&& other) noexcept { swap(other); }  // leaves `other` empty
    AreaList& operator=(AreaList&& other) noexcept
    {
        AreaList taken(std::move(other));
        swap(taken);  // what this list held is released with `taken`
        return *this;
    }
    AreaList(const AreaList&) = delete;
    AreaList& operator=(const AreaList&) = delete;
    ~AreaList() = default;

    bool empty() const { return records_.empty(); }
    std::size_t size() const { return records_.size(); }

    iterator begin() { return records_.begin(); }
    iterator end() { return records_.end(); }
    const_iterator begin() const { return records_.begin(); }
    const_iterator end() const { return records_.end(); }

private:
    friend bool areaListInsert(AreaList& list, std::unique_ptr<AreaRecord> record);
    friend AreaList areaListFromRecords(std::vector<AreaRecord> records);

    void swap(AreaList& other) noexcept
    {
        records_.swap(other.records_);
        keys_.swap(other.keys_);
    }

    Records records_;               // in ascending tag order
    std::vector<AreaTagKey> keys_;  // keys_[i] is the key of records_[i]
};

// Links `record` into the list at the place of its tag and returns true. When the list already holds
// an area with the same tag (or `record` is null), returns false and leaves the list unchanged; the
// refused record is released with its address list. So of areas with the same tag the first stays.
bool areaListInsert(AreaList& list, std::unique_ptr<AreaRecord> record);

// The list of `records`, which may come in any order: of records with the same tag the one that
// comes first in `records` stays, and the later ones are released with their address lists.
AreaList areaListFromRecords(std::vector<AreaRecord> records);

// Releases every record with its address list, and the list's own memory; the list is empty afterwards.
void freeAreaList(AreaList& list);

}  // namespace zumgrade
