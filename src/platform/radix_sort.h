// Sorting records by a 64-bit key in linear time: a least-significant-digit radix sort, a byte at
// a time, that skips the bytes in which all keys agree. Where a comparison sort of millions of
// records costs several times more.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "platform/large_pages.h"

namespace zumgrade {

// Sorts `records`, each with a member `key` of 64 bits, in ascending order of their keys. Stable:
// records with equal keys keep their order. Needs room for a second copy of the records; without
// it, a stable comparison sort.
template <typename Record>
void radixSortByKey(std::vector<Record>& records)
{
    std::vector<Record> other;
    try {
        other.reserve(records.size());
        preferLargePages(other.data(), records.size() * sizeof(Record));
        other.resize(records.size());
    } catch (const std::bad_alloc&) {
        std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.key < b.key; });
        return;
    }
    for (unsigned shift = 0; shift < 64; shift += 8) {
        std::array<std::size_t, 256> counts{};
        for (const Record& record : records) {
            ++counts[(record.key >> shift) & 0xFF];
        }
        if (std::find(counts.begin(), counts.end(), records.size()) != counts.end()) {
            continue;  // every key has the same byte here
        }
        std::size_t start = 0;
        for (std::size_t& count : counts) {
            start += std::exchange(count, start);
        }
        for (const Record& record : records) {
            other[counts[(record.key >> shift) & 0xFF]++] = record;
        }
        records.swap(other);
    }
}

}  // namespace zumgrade
