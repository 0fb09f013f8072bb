// The area list: the areas in ascending order of their tags, at most one area per tag.
//
// Shape: an ordered map from the tag text to the record. The map owns the records, and each record
// owns its address list, so dropping the list releases everything. A record's next and previous
// areas are its neighbours in the map; the list's iterators step both ways, begin() is the area with
// the lowest tag and std::prev(end()) the one with the highest.
//
// Tags compare as byte strings of unsigned bytes (std::string orders its characters as unsigned
// char): case counts, "Z" sorts before "a" and "AB" before "ABC". Only the bytes before the tag's
// NUL, and never more than its 21 bytes, take part.
//
// Cost: an insert whose tag sorts after every tag already in the list goes straight to the tail in
// constant time, so areas that come in order load in linear time; any other insert costs log n.
#pragma once

#include <cstddef>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "areas/area_record.h"
#include "platform/map_value_iterator.h"

namespace zumgrade {

class AreaList {
    using Records = std::map<std::string, std::unique_ptr<AreaRecord>>;

public:
    // A record reached through a mutable iterator may be changed in every part but its tag.
    using iterator = MapValueIterator<Records::iterator, AreaRecord>;
    using const_iterator = MapValueIterator<Records::const_iterator, const AreaRecord>;

    AreaList() = default;
    AreaList(AreaList&& other) noexcept { records_.swap(other.records_); }  // leaves `other` empty
    AreaList& operator=(AreaList&& other) noexcept
    {
        Records taken;
        taken.swap(other.records_);
        records_.swap(taken);  // what this list held is released with `taken`
        return *this;
    }
    AreaList(const AreaList&) = delete;
    AreaList& operator=(const AreaList&) = delete;
    ~AreaList() = default;

    bool empty() const { return records_.empty(); }
    std::size_t size() const { return records_.size(); }

    iterator begin() { return iterator(records_.begin()); }
    iterator end() { return iterator(records_.end()); }
    const_iterator begin() const { return const_iterator(records_.begin()); }
    const_iterator end() const { return const_iterator(records_.end()); }

private:
    friend bool areaListInsert(AreaList& list, std::unique_ptr<AreaRecord> record);
    friend void freeAreaList(AreaList& list);

    Records records_;
};

// Links `record` into the list at the place of its tag and returns true. When the list already holds
// an area with the same tag (or `record` is null), returns false and leaves the list unchanged; the
// refused record is released with its address list. So of areas with the same tag the first stays.
bool areaListInsert(AreaList& list, std::unique_ptr<AreaRecord> record);

// Releases every record with its address list; the list is empty afterwards.
void freeAreaList(AreaList& list);

}  // namespace zumgrade
