// What the upgrade dropped of each area of a kept 1.10 area file, the last 20 bytes of its record,
// found by the area's tag. Of areas with the same tag the first in the file counts, as the upgrade
// keeps it.
//
// Held in a table by hash of the tag (open addressing over places in a vector of the entries), so
// that it is made in one pass over the file, with no sorting, and asked from any thread.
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

    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        AreaTagKey key;
        OldAreaDropped dropped;
    };

    // At most three quarters of the slots are used, so that a search stays short.
    bool tooFull(std::size_t entries) const { return 4 * entries > 3 * slots_.size(); }
    void resize(std::size_t slots);
    std::size_t slotOf(const AreaTagKey& key) const;

    std::vector<Entry> entries_;     // the first of each tag, in file order
    std::vector<std::size_t> slots_; // a power of two in size: 0 empty, else an entry's place + 1
};

// Reads the kept old area file open at its start to its end, `chunkBytes` at a time (the next
// chunk on a thread of its own while one is looked at). May throw std::bad_alloc; the caller
// looks at the file's readOutcome().
KeptAreaFields readKeptAreaFields(const InputFile& in, std::size_t chunkBytes);

}  // namespace zumgrade
