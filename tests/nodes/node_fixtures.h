// Small helpers shared by the node tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <vector>

#include "config/config_record.h"
#include "nodes/node_list.h"
#include "nodes/node_record.h"
#include "support/record_bytes.h"

namespace zumgrade::test {

// Sets the configuration's defaultFlavour text, which new node records take their flavour from.
inline void setDefaultFlavour(std::string_view flavour)
{
    auto& block = globalConfig().image.settingsBlock;
    std::fill(block.begin(), block.begin() + 16, 0);
    std::copy(flavour.begin(), flavour.end(), block.begin());
}

// A new record at `address`, told apart from others at the same address by `marker` in bytes10.
inline NodeRecord nodeAt(const NetAddress& address, std::uint8_t marker = 0)
{
    NodeRecord record = nodeRecordDefaults();
    record.address = address;
    record.bytes10[0] = marker;
    return record;
}

using Numbers = std::tuple<int, int, int, int>;

inline Numbers numbersOf(const NetAddress& a) { return {a.zone, a.net, a.node, a.point}; }

// The four numbers and the marker of each listed record, in list order.
inline std::vector<std::pair<Numbers, int>> contentsOf(const NodeList& list)
{
    std::vector<std::pair<Numbers, int>> contents;
    for (const NodeRecord& record : list) {
        contents.emplace_back(numbersOf(record.address), record.bytes10[0]);
    }
    return contents;
}

}  // namespace zumgrade::test
