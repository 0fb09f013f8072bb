// Sorting records by a 64-bit key in linear time: a least-significant-digit radix sort, a byte at
// a time, that skips the bytes in which all keys agree, on one thread or a few. Where a comparison
// sort of millions of records costs several times more.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "platform/large_pages.h"
#include "platform/worker_team.h"

namespace zumgrade {

namespace radix_sort_detail {

using Counts = std::array<std::size_t, 256>;

inline unsigned digitOf(std::uint64_t key, unsigned digit)
{
    return static_cast<unsigned>(key >> (8 * digit)) & 0xFF;
}

}  // namespace radix_sort_detail

// Sorts `records`, each with a member `key` of 64 bits, in ascending order of their keys. Stable:
// records with equal keys keep their order. Needs room for a second copy of the records; without
// it, a stable comparison sort. With `team`, each pass over the records is split into a part per
// thread of the team: each part counts its own records' digits and moves them to places of their
// own, after those of the parts before it, so that the order is that of one pass.
template <typename Record>
void radixSortByKey(std::vector<Record>& records, WorkerTeam* team = nullptr)
{
    using radix_sort_detail::Counts;
    using radix_sort_detail::digitOf;
    std::vector<Record> other;
    try {
        other.reserve(records.size());
        preferLargePages(other.data(), records.size() * sizeof(Record));
        faultInPages(other.data(), records.size() * sizeof(Record), team);
        other.resize(records.size());
    } catch (const std::bad_alloc&) {
        std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.key < b.key; });
        return;
    }
    constexpr std::size_t fewestPerPart = 65536;
    const std::size_t n = records.size();
    const std::size_t parts = team != nullptr ? std::clamp<std::size_t>(n / fewestPerPart, 1, team->size()) : 1;
    const auto partOf = [&](std::size_t part) { return std::pair{n * part / parts, n * (part + 1) / parts}; };
    const auto forEachPart = [&](const auto& work) {
        if (parts == 1) {
            work(0);
        } else {
            team->run(parts, work);
        }
    };

    // The counts of every digit at once, by part: they tell which digits all keys share, and are
    // those of the first pass that moves the records.
    std::vector<std::array<Counts, 8>> counts(parts);
    forEachPart([&](std::size_t part) {
        std::array<Counts, 8>& own = counts[part];
        own = {};
        const auto [from, to] = partOf(part);
        for (std::size_t i = from; i < to; ++i) {
            for (unsigned digit = 0; digit < 8; ++digit) {
                ++own[digit][digitOf(records[i].key, digit)];
            }
        }
    });
    bool countsHold = true;  // the counts by part are those of the records as they now lie
    std::vector<Counts> starts(parts);
    for (unsigned digit = 0; digit < 8; ++digit) {
        Counts total{};
        for (const std::array<Counts, 8>& own : counts) {
            for (std::size_t v = 0; v < 256; ++v) {
                total[v] += own[digit][v];
            }
        }
        if (std::find(total.begin(), total.end(), n) != total.end()) {
            continue;  // every key has the same byte here
        }
        if (!countsHold) {
            forEachPart([&](std::size_t part) {
                Counts& own = counts[part][digit];
                own = {};
                const auto [from, to] = partOf(part);
                for (std::size_t i = from; i < to; ++i) {
                    ++own[digitOf(records[i].key, digit)];
                }
            });
        }
        // The records with byte v go, part by part, after all those with a lower byte.
        std::size_t start = 0;
        for (std::size_t v = 0; v < 256; ++v) {
            for (std::size_t part = 0; part < parts; ++part) {
                starts[part][v] = start;
                start += counts[part][digit][v];
            }
        }
        forEachPart([&](std::size_t part) {
            Counts& next = starts[part];
            const auto [from, to] = partOf(part);
            for (std::size_t i = from; i < to; ++i) {
                other[next[digitOf(records[i].key, digit)]++] = records[i];
            }
        });
        records.swap(other);
        // With one part the counts of every digit stay true whatever the order; with more, each
        // part now holds other records.
        countsHold = parts == 1;
    }
}

}  // namespace zumgrade
