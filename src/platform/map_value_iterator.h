// An iterator over the values of a std::map, for lists that keep their records in a map under a
// sort key: it steps both ways, and hands out the records themselves rather than key/value pairs.
// The map may hold the records by value or through std::unique_ptr.
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <type_traits>

namespace zumgrade {

template <typename MapIterator, typename Record>
class MapValueIterator {
public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = std::remove_const_t<Record>;
    using difference_type = std::ptrdiff_t;
    using pointer = Record*;
    using reference = Record&;

    MapValueIterator() = default;
    explicit MapValueIterator(MapIterator at) : at_(at) {}

    Record& operator*() const { return recordOf(at_->second); }
    Record* operator->() const { return &recordOf(at_->second); }
    MapValueIterator& operator++()
    {
        ++at_;
        return *this;
    }
    MapValueIterator operator++(int)
    {
        MapValueIterator before = *this;
        ++at_;
        return before;
    }
    MapValueIterator& operator--()
    {
        --at_;
        return *this;
    }
    MapValueIterator operator--(int)
    {
        MapValueIterator before = *this;
        --at_;
        return before;
    }
    bool operator==(const MapValueIterator&) const = default;

private:
    static Record& recordOf(Record& record) { return record; }
    static Record& recordOf(const std::unique_ptr<value_type>& record) { return *record; }

    MapIterator at_{};
};

}  // namespace zumgrade
