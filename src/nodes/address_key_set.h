// A set of address keys (addressOrderKey), for telling the first record of each address from
// its repeats as a file is read.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/large_pages.h"

namespace zumgrade {

// A set of address keys, open addressing in one flat table: no allocation per key.
class AddressKeySet {
public:
    // Makes room for `count` keys before the table must grow.
    void reserve(std::size_t count)
    {
        if (tooFull(count)) {
            resize(std::bit_ceil(std::max<std::size_t>(64, count + count / 3 + 1)));
        }
    }

    // Starts reading the slot where `key` is looked for, so that a lookup soon after need not
    // wait for memory.
    void prefetch(std::uint64_t key) const
    {
        if (!slots_.empty()) {
            __builtin_prefetch(&slots_[slotOf(key)]);
        }
    }

    // True when `key` was not in the set; it is then added.
    bool insert(std::uint64_t key)
    {
        if (key == emptySlot) {
            return !std::exchange(hasEmptySlotKey_, true);
        }
        if (tooFull(used_ + 1)) {
            grow();
        }
        for (std::size_t i = slotOf(key);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i] == key) {
                return false;
            }
            if (slots_[i] == emptySlot) {
                slots_[i] = key;
                ++used_;
                assert(!tooFull(used_));
                return true;
            }
        }
    }

private:
    static constexpr std::uint64_t emptySlot = 0;

    // At most three quarters of the slots are used: the probes of a lookup stay short, and mostly
    // within the cache line of its first slot.
    bool tooFull(std::size_t keys) const { return 4 * keys > 3 * slots_.size(); }

    std::size_t slotOf(std::uint64_t key) const
    {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift_);
    }

    void grow() { resize(std::max<std::size_t>(64, 2 * slots_.size())); }

    void resize(std::size_t slots)
    {
        std::vector<std::uint64_t> fresh;
        fresh.reserve(slots);
        preferLargePages(fresh.data(), slots * sizeof(std::uint64_t));
        fresh.assign(slots, emptySlot);
        std::vector<std::uint64_t> old = std::exchange(slots_, std::move(fresh));
        assert(std::has_single_bit(slots_.size()));
        shift_ = 64 - static_cast<unsigned>(std::countr_zero(slots_.size()));
        used_ = 0;
        for (const std::uint64_t key : old) {
            if (key != emptySlot) {
                insert(key);
            }
        }
    }

    std::vector<std::uint64_t> slots_;  // a power of two in size, at most three quarters full
    unsigned shift_ = 64;
    std::size_t used_ = 0;
    bool hasEmptySlotKey_ = false;
};

}  // namespace zumgrade
