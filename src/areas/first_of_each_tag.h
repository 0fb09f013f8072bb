// Telling, as areas are read, whether a tag comes for the first time (used by the area readers).
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "areas/area_list.h"
#include "platform/large_pages.h"

namespace zumgrade {

// Tags that keep rising, as in a file written in order, cost one comparison each; the first tag
// out of order brings in a table of all tags kept so far. The table is flat (open addressing):
// each slot holds a tag's hash and the number of its area, so that a lookup costs one memory
// access and reads an area's tag only where the hashes agree.
class FirstOfEachTag {
public:
    // `most` is the most areas the file can hold (0 when unknown), to size the table once it is needed.
    explicit FirstOfEachTag(std::size_t most) : most_(most) {}

    // True when `key` has not come before; it counts as come from then on. `kept` areas were
    // kept so far, and `keptKey(i)` gives the key of the i-th of them; the area that `key`
    // belongs to is the next one kept, number `kept`, when the answer is true.
    template <typename KeyOfKept>
    bool isFirst(const AreaTagKey& key, std::size_t kept, KeyOfKept&& keptKey)
    {
        if (inOrder_) {
            if (kept == 0 || last_ < key) {
                last_ = key;
                return true;
            }
            if (key == last_) {
                return false;
            }
            inOrder_ = false;
            // Sized for every area the file can hold, within bounds: growing costs more.
            reserve(std::max(kept, std::min<std::size_t>(most_, std::size_t{1} << 20)));
            for (std::size_t i = 0; i < kept; ++i) {
                insert(hashOf(keptKey(i)), i);
            }
        }
        assert(used_ == kept);  // the table holds every tag kept, and only those
        const std::uint64_t hash = hashOf(key);
        for (std::size_t i = slotOf(hash);; i = (i + 1) & (slots_.size() - 1)) {
            const Slot& slot = slots_[i];
            if (slot.area == emptySlot) {
                break;
            }
            if (slot.hash == hash && keptKey(slot.area) == key) {
                return false;
            }
        }
        insert(hash, kept);
        return true;
    }

private:
    struct Slot {
        std::uint64_t hash;
        std::size_t area;
    };
    static constexpr std::size_t emptySlot = ~std::size_t{0};

    static std::uint64_t hashOf(const AreaTagKey& key)
    {
        std::uint64_t h = 0;
        for (const std::uint64_t word : key.words) {
            h = (h ^ word) * 0x9E3779B97F4A7C15ULL;
            h ^= h >> 29;
        }
        return h;
    }

    std::size_t slotOf(std::uint64_t hash) const { return static_cast<std::size_t>(hash >> shift_); }

    // Makes room for `count` tags, at most half of the slots in use.
    void reserve(std::size_t count)
    {
        if (2 * count > slots_.size()) {
            resize(std::bit_ceil(std::max<std::size_t>(64, 2 * count)));
        }
    }

    void insert(std::uint64_t hash, std::size_t area)
    {
        if (2 * (used_ + 1) > slots_.size()) {
            resize(std::max<std::size_t>(64, 2 * slots_.size()));
        }
        std::size_t i = slotOf(hash);
        while (slots_[i].area != emptySlot) {
            i = (i + 1) & (slots_.size() - 1);
        }
        slots_[i] = {hash, area};
        ++used_;
        assert(2 * used_ <= slots_.size());
    }

    void resize(std::size_t count)
    {
        std::vector<Slot> fresh;
        fresh.reserve(count);
        preferLargePages(fresh.data(), count * sizeof(Slot));
        fresh.assign(count, Slot{0, emptySlot});
        std::vector<Slot> old = std::exchange(slots_, std::move(fresh));
        assert(std::has_single_bit(slots_.size()));
        shift_ = 64 - static_cast<unsigned>(std::countr_zero(slots_.size()));
        used_ = 0;
        for (const Slot& slot : old) {
            if (slot.area != emptySlot) {
                insert(slot.hash, slot.area);
            }
        }
    }

    std::size_t most_;
    bool inOrder_ = true;
    AreaTagKey last_;
    std::vector<Slot> slots_;  // a power of two in size, at most half full
    unsigned shift_ = 64;
    std::size_t used_ = 0;
};

}  // namespace zumgrade
