// What the upgrade dropped of each area of a kept 1.10 area file, the last 20 bytes of its record,
// found by the area's tag. Of areas with the same tag the first in the file counts, as the upgrade
// keeps it.
//
// Held in a table by hash of the tag (open addressing, each slot a place in a vector of the
// entries with some bits of its hash, so that a search reads an entry only where those match): it
// is made in one pass over the file, with no sorting, and asked from any thread. Searches go to
// memory at random; prefetch() lets many be on their way at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "areas/area_list.h"
#include "areas/old_area_record.h"
#include "platform/data_file.h"

namespace zumgrade {

class KeptAreaFields {
public:
    KeptAreaFields() = default;
    // Makes room for `most` areas before the table must grow.
    explicit KeptAreaFields(std::size_t most);

    // Takes the areas in file order: the first of each tag is kept, later ones are dropped.
    void add(const AreaTagKey& key, const OldAreaDropped& dropped);

    // The bytes kept for the tag of `key`, or null.
    const OldAreaDropped* find(const AreaTagKey& key) const;

    // Starts reading the slot where `key` is looked for first, so that an add or find of it soon
    // after need not wait for memory; once the slot is read, prefetchEntry() starts reading the
    // entry it leads to.
    void prefetch(const AreaTagKey& key) const;
    void prefetchEntry(const AreaTagKey& key) const;

    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        AreaTagKey key;
        OldAreaDropped dropped;
    };

    // A slot: 0 when empty, else the low 32 bits of the entry's spread key above its place + 1.
    using Slot = std::uint64_t;
    static constexpr std::size_t mostEntries = 0xFFFFFFFE;

    // At most three quarters of the slots are used, so that a search stays short.
    bool tooFull(std::size_t entries) const { return 4 * entries > 3 * slots_.size(); }
    void resize(std::size_t slots);
    // The spread key's highest bits pick the first slot to look at, its lowest are kept in it.
    std::size_t firstSlot(std::uint64_t spread) const;
    std::size_t nextSlot(std::size_t slot) const { return (slot + 1) & (slots_.size() - 1); }
    static Slot slotFor(std::uint64_t spread, std::size_t place);
    // Whether `slot` may hold the entry of the key spread to `spread`.
    static bool mayHold(Slot slot, std::uint64_t spread) { return slot >> 32 == (spread & 0xFFFFFFFF); }

    std::vector<Entry> entries_;  // the first of each tag, in file order
    std::vector<Slot> slots_;     // a power of two in size
    unsigned shift_ = 64;
};

// Reads the kept old area file open at its start to its end, `chunkBytes` at a time (the next
// chunk on a thread of its own while one is looked at). May throw std::bad_alloc; the caller
// looks at the file's readOutcome().
KeptAreaFields readKeptAreaFields(const InputFile& in, std::size_t chunkBytes);

}  // namespace zumgrade
