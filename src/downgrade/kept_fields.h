// What the upgrade dropped of each record of a kept 1.10 file, held compactly and found by the
// record's key: of a node its letterFlag's exact value and its last four bytes (5 bytes, by
// address; the areas' have kept_area_fields.h). Of records with the same key the first in the
// file counts, as the upgrade keeps it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "nodes/old_node_record.h"
#include "platform/data_file.h"
#include "platform/radix_sort.h"
#include "platform/worker_team.h"

namespace zumgrade {

// The dropped fields of each node by its address key (addressOrderKey), sorted by the radix sort.
class KeptNodeFields {
public:
    struct Entry {
        std::uint64_t key;
        OldNodeDropped value;
    };

    // Takes the entries in file order, repeated keys included, and keeps the first of each key.
    // A team, when given, shares the sorting.
    explicit KeptNodeFields(std::vector<Entry> entries, WorkerTeam* team = nullptr) : entries_(std::move(entries))
    {
        // The sort is stable: of equal keys the first in the file comes first.
        radixSortByKey(entries_, team);
        entries_.erase(std::unique(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.key == b.key; }),
                       entries_.end());
    }
    KeptNodeFields() = default;

    // Where a search ended, so that the next one can start from there.
    struct Cursor {
        std::size_t place = 0;
    };

    // The value kept for `key`, or null. Keys asked in ascending order, as a file in order asks
    // them, cost a step each; a key lower than the one before costs a search, and so does the
    // first one asked with a fresh cursor.
    const OldNodeDropped* find(std::uint64_t key, Cursor& cursor) const
    {
        std::size_t& place = cursor.place;
        if (place == 0 || key < entries_[place - 1].key) {
            place = static_cast<std::size_t>(
                std::lower_bound(entries_.begin(), entries_.end(), key,
                                 [](const Entry& entry, std::uint64_t k) { return entry.key < k; }) -
                entries_.begin());
        }
        while (place < entries_.size() && entries_[place].key < key) {
            ++place;
        }
        return place < entries_.size() && entries_[place].key == key ? &entries_[place].value : nullptr;
    }
    const OldNodeDropped* find(std::uint64_t key) { return find(key, cursor_); }

    std::size_t size() const { return entries_.size(); }

private:
    std::vector<Entry> entries_;  // in ascending order of their keys
    Cursor cursor_;               // where the last search of find(key) ended
};

// Reads the kept old node file open at its start to its end; the team, when given, shares the
// sorting. May throw std::bad_alloc; the caller looks at the file's readOutcome().
KeptNodeFields readKeptNodeFields(const InputFile& in, WorkerTeam* team = nullptr);

}  // namespace zumgrade
