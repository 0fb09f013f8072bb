#include "nodes/node_list.h"

namespace zumgrade {

bool addNodeInOrder(NodeList& list, const NodeRecord& record)
{
    auto& records = list.records_;
    NodeList::Records::iterator placed;
    if (records.empty() || addressCompare(records.rbegin()->first, record.address) < 0) {
        // Beyond the last record: constant time with the end as the hint.
        placed = records.emplace_hint(records.end(), record.address, record);
    } else {
        auto [at, added] = records.try_emplace(record.address, record);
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
