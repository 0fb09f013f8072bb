// "Sort by key, keep the first of each key": the rule by which every list here drops repeats.
#pragma once

#include <algorithm>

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

}  // namespace zumgrade
