// Keys as a walk meets them, for telling at the end how many came more than once, in memory that
// follows the distinct keys rather than all that came: a file of a million copies of one record
// holds one key, not a million.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace zumgrade {

template <typename Key>
class DistinctKeys {
public:
    void add(Key key)
    {
        ++added_;
        keys_.push_back(std::move(key));
        if (keys_.size() >= squeezeAt_) {
            squeeze();
        }
    }

    // How many of the keys added repeat an earlier one.
    std::uint64_t repeats()
    {
        squeeze();
        return added_ - keys_.size();
    }

private:
    static constexpr std::size_t fewest = 4096;  // below this many, squeezing costs more than it saves

    // Sorts the keys held and drops their repeats; the next squeeze comes once they have doubled,
    // so each key costs a share of a sort of no more than twice the distinct keys.
    void squeeze()
    {
        std::sort(keys_.begin(), keys_.end());
        keys_.erase(std::unique(keys_.begin(), keys_.end()), keys_.end());
        squeezeAt_ = std::max(fewest, 2 * keys_.size());
    }

    std::vector<Key> keys_;  // every distinct key added, and repeats added since the last squeeze
    std::uint64_t added_ = 0;
    std::size_t squeezeAt_ = fewest;
};

}  // namespace zumgrade
