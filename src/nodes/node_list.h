// The node list: node records in ascending address order, no two with the same address.
//
// Shape: the list owns its records in an ordered map keyed by the record's address under
// addressCompare (zone, net, node, point; the domain takes no part). The map's links stand in for
// the records' own next/previous slots, which stay zero. An insertion first tries the tail, so
// records that arrive in address order cost O(1) each; any other insertion costs O(log n).
// Iteration runs in ascending order; std::next and std::prev of an iterator reach a record's
// neighbours. A moved-from list is empty.
#pragma once

#include <cstddef>
#include <iterator>
#include <map>
#include <memory>

#include "address/net_address.h"
#include "nodes/node_record.h"

namespace zumgrade {

class NodeList {
    struct AddressOrder {
        bool operator()(const NetAddress& a, const NetAddress& b) const
        {
            return addressCompare(a, b) < 0;
        }
    };
    using Records = std::map<NetAddress, NodeRecord, AddressOrder>;

    // A bidirectional iterator over the records (not over the map's key/value pairs).
    template <typename MapIterator, typename Record>
    class Iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = NodeRecord;
        using difference_type = std::ptrdiff_t;
        using pointer = Record*;
        using reference = Record&;

        Iterator() = default;
        explicit Iterator(MapIterator at) : at_(at) {}

        Record& operator*() const { return at_->second; }
        Record* operator->() const { return &at_->second; }
        Iterator& operator++()
        {
            ++at_;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++at_;
            return before;
        }
        Iterator& operator--()
        {
            --at_;
            return *this;
        }
        Iterator operator--(int)
        {
            Iterator before = *this;
            --at_;
            return before;
        }
        bool operator==(const Iterator&) const = default;

    private:
        MapIterator at_{};
    };

public:
    using iterator = Iterator<Records::iterator, NodeRecord>;
    using const_iterator = Iterator<Records::const_iterator, const NodeRecord>;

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

// Adds a copy of the record at its place by address, with both link slots emptied. When a record
// with the same four numbers is already listed (whatever the domains), that one stays and the
// newcomer is dropped. True when the record was added.
bool addNodeInOrder(NodeList& list, const NodeRecord& record);

// Takes over a record from newNodeRecord: it joins the list, or is released here.
bool addNodeInOrder(NodeList& list, std::unique_ptr<NodeRecord> record);

// Releases every record; the list is empty afterwards.
void freeNodeList(NodeList& list);

}  // namespace zumgrade
