#include "nodes/node_list.h"

namespace zumgrade {

std::uint64_t nodeOrderKey(const NetAddress& address)
{
    auto part = [](std::int16_t number) {
        return static_cast<std::uint64_t>(static_cast<std::int32_t>(number) + 32768);
    };
    return part(address.zone) << 48 | part(address.net) << 32 | part(address.node) << 16 | part(address.point);
}

bool addNodeInOrder(NodeList& list, const NodeRecord& record)
{
    const std::uint64_t key = nodeOrderKey(record.address);
    auto& records = list.records_;
    NodeList::Records::iterator placed;
    if (records.empty() || records.rbegin()->first < key) {
        // Beyond the last record: constant time with the end as the hint.
        placed = records.emplace_hint(records.end(), key, record);
    } else {
        auto [at, added] = records.try_emplace(key, record);
        if (!added) {
            return false;
        }
        placed = at;
    }
    placed->second.next = {};
    placed->second.previous = {};
    return true;
}

bool addNodeInOrder(NodeList& list, std::unique_ptr<NodeRecord> record)
{
    return record != nullptr && addNodeInOrder(list, *record);
}

void freeNodeList(NodeList& list)
{
    list.records_.clear();
}

}  // namespace zumgrade
