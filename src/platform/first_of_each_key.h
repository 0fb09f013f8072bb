// "Sort by key, keep the first of each key": the rule by which every list here drops repeats, and
// the set that tells, as records are read, whether a key comes for the first time.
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

// Sorts `places` (a vector of records with the members `key` and `position`) by key and keeps only
// the first of each key: of places with equal keys, the one with the lowest position. Positions
// are distinct, so the result is that of a stable sort by key followed by a keep-first pass.
template <typename Places>
void sortKeepingFirstOfEachKey(Places& places)
{
    std::sort(places.begin(), places.end(), [](const auto& a, const auto& b) {
        return a.key != b.key ? a.key < b.key : a.position < b.position;
    });
    const auto repeats =
        std::unique(places.begin(), places.end(), [](const auto& a, const auto& b) { return a.key == b.key; });
    places.erase(repeats, places.end());
}

// Spreads a 64-bit key, such as an address key, over the bits that pick a slot.
struct SpreadWord {
    std::uint64_t operator()(std::uint64_t key) const { return key * 0x9E3779B97F4A7C15ULL; }
};

// A set of keys held by value in one flat table (open addressing): no allocation per key, and a
// lookup costs one memory access where the keys are spread well. `Hash` gives a key's 64 bits, of
// which the highest pick its slot.
template <typename Key, typename Hash = SpreadWord>
class KeySet {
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
    void prefetch(const Key& key) const
    {
        if (!slots_.empty()) {
            __builtin_prefetch(&slots_[slotOf(key)]);
        }
    }

    // True when `key` was not in the set; it is then added.
    bool insert(const Key& key)
    {
        if (key == Key{}) {
            return !std::exchange(hasEmptySlotKey_, true);  // the key that marks an empty slot
        }
        if (tooFull(used_ + 1)) {
            resize(std::max<std::size_t>(64, 2 * slots_.size()));
        }
        for (std::size_t i = slotOf(key);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i] == key) {
                return false;
            }
            if (slots_[i] == Key{}) {
                slots_[i] = key;
                ++used_;
                assert(!tooFull(used_));
                return true;
            }
        }
    }

    // How many keys the set holds.
    std::size_t size() const { return used_ + (hasEmptySlotKey_ ? 1 : 0); }

private:
    // At most three quarters of the slots are used: the probes of a lookup stay short, and mostly
    // within the cache line of its first slot.
    bool tooFull(std::size_t keys) const { return 4 * keys > 3 * slots_.size(); }

    std::size_t slotOf(const Key& key) const { return static_cast<std::size_t>(Hash{}(key) >> shift_); }

    void resize(std::size_t slots)
    {
        std::vector<Key> fresh;
        fresh.reserve(slots);
        preferLargePages(fresh.data(), slots * sizeof(Key));
        fresh.assign(slots, Key{});
        std::vector<Key> old = std::exchange(slots_, std::move(fresh));
        assert(std::has_single_bit(slots_.size()));
        shift_ = 64 - static_cast<unsigned>(std::countr_zero(slots_.size()));
        used_ = 0;
        for (const Key& key : old) {
            if (key != Key{}) {
                insert(key);
            }
        }
    }

    std::vector<Key> slots_;  // a power of two in size, at most three quarters full
    unsigned shift_ = 64;
    std::size_t used_ = 0;  // slots in use
    bool hasEmptySlotKey_ = false;
};

// Tells, as the records of a file are read, whether a record's key comes for the first time.
// Keys that keep rising, as in a file written in order, cost one comparison each and no memory;
// the first key out of order brings in a KeySet of the keys of every record kept so far.
template <typename Key, typename Hash = SpreadWord>
class FirstOfEachKey {
public:
    // `most` is the most records the file can hold (0 when unknown), to size the set once it is
    // needed.
    explicit FirstOfEachKey(std::size_t most) : most_(most) {}

    // True when `key` has not come before; it counts as come from then on. `kept` records were
    // kept so far (those whose keys came first), and `keptKey(i)` gives the key of the i-th of
    // them.
    template <typename KeptKey>
    bool isFirst(const Key& key, std::size_t kept, KeptKey&& keptKey)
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
            // Sized for every record the file can hold, within bounds: growing costs more.
            seen_.reserve(std::max(kept, std::min<std::size_t>(most_, std::size_t{1} << 24)));
            for (std::size_t i = 0; i < kept; ++i) {
                seen_.insert(keptKey(i));
            }
        }
        assert(seen_.size() == kept);  // the set holds the key of every record kept, and only those
        return seen_.insert(key);
    }

    // Makes a coming isFirst(key) faster once the keys have left their order: the set is then
    // looked up at random.
    void prefetch(const Key& key) const
    {
        if (!inOrder_) {
            seen_.prefetch(key);
        }
    }

private:
    std::size_t most_;
    bool inOrder_ = true;
    Key last_{};
    KeySet<Key, Hash> seen_;
};

}  // namespace zumgrade
