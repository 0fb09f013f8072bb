// The node list: node records in ascending address order, no two with the same address.
//
// Shape: the list owns its records in an ordered map keyed by the four numbers of each record's
// address, packed so that the key order is the order of addressCompare (zone, net, node, point;
// the domain takes no part). The map's links stand in for the records' own next/previous slots,
// which stay zero. An insertion first tries the tail, so records that arrive in address order cost
// O(1) each; any other insertion costs O(log n).
//
// Iteration runs in ascending order; std::next and std::prev of an iterator reach a record's
// neighbours. Iterators and references stay valid while records are added. A moved-from list is
// empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>

#include "address/net_address.h"
#include "nodes/node_record.h"
#include "platform/map_value_iterator.h"

namespace zumgrade {

class NodeList {
    using Records = std::map<std::uint64_t, NodeRecord>;  // order key -> record

public:
    using iterator = MapValueIterator<Records::iterator, NodeRecord>;
    using const_iterator = MapValueIterator<Records::const_iterator, const NodeRecord>;

    NodeList() = default;
    NodeList(NodeList&& other) noexcept : records_(std::move(other.records_)) { other.records_.clear(); }
    NodeList& operator=(NodeList&& other) noexcept
    {
        if (this != &other) {
            records_ = std::move(other.records_);
            other.records_.clear();
        }
        return *this;
    }
    NodeList(const NodeList&) = delete;
    NodeList& operator=(const NodeList&) = delete;
    ~NodeList() = default;

    bool empty() const { return records_.empty(); }
    std::size_t size() const { return records_.size(); }

    iterator begin() { return iterator(records_.begin()); }
    iterator end() { return iterator(records_.end()); }
    const_iterator begin() const { return const_iterator(records_.begin()); }
    const_iterator end() const { return const_iterator(records_.end()); }

private:
    friend bool addNodeInOrder(NodeList& list, const NodeRecord& record);
    friend void freeNodeList(NodeList& list);

    Records records_;
};

// The four numbers of an address packed into one number whose unsigned order is the order of
// addressCompare: zone, then net, node and point, each a signed 16-bit number shifted by 32768
// into 0..65535. The domain takes no part. The node list is keyed by it.
std::uint64_t nodeOrderKey(const NetAddress& address);

// Adds a copy of the record at its place by address, with both link slots emptied. When a record
// with the same four numbers is already listed (whatever the domains), that one stays and the
// newcomer is dropped. True when the record was added.
bool addNodeInOrder(NodeList& list, const NodeRecord& record);

// Takes over a record from newNodeRecord: it joins the list, or is released here.
bool addNodeInOrder(NodeList& list, std::unique_ptr<NodeRecord> record);

// Releases every record; the list is empty afterwards.
void freeNodeList(NodeList& list);

}  // namespace zumgrade
