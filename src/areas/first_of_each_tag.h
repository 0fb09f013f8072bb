// Telling, as areas are read, whether a tag comes for the first time (used by the area readers).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_set>

#include "areas/area_list.h"

namespace zumgrade {

struct AreaTagKeyHash {
    std::size_t operator()(const AreaTagKey& key) const noexcept
    {
        std::size_t h = 0;
        for (const std::uint64_t word : key.words) {
            h = (h ^ static_cast<std::size_t>(word)) * 0x100000001b3ULL;
        }
        return h;
    }
};

// Tags that keep rising, as in a file written in order, cost one comparison each; the first tag
// out of order brings in a set of all tags kept so far.
class FirstOfEachTag {
public:
    // `most` is the most areas the file can hold (0 when unknown), to size the set once it is needed.
    explicit FirstOfEachTag(std::size_t most) : most_(most) {}

    // True when `key` has not come before; it counts as come from then on. `kept` areas were
    // kept so far, and `keptKey(i)` gives the key of the i-th of them.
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
            seen_.reserve(std::max(kept, std::min<std::size_t>(most_, std::size_t{1} << 20)));
            for (std::size_t i = 0; i < kept; ++i) {
                seen_.insert(keptKey(i));
            }
        }
        return seen_.insert(key).second;
    }

private:
    std::size_t most_;
    bool inOrder_ = true;
    AreaTagKey last_;
    std::unordered_set<AreaTagKey, AreaTagKeyHash> seen_;
};

}  // namespace zumgrade
