// The node list: node records in ascending address order, no two with the same address.
//
// Shape: the list owns its records by value in one contiguous vector, sorted by the four numbers of
// each record's address packed into one key whose order is the order of addressCompare (zone, net,
// node, point; the domain takes no part). The records' own next/previous slots are not used as
// links: neighbours are the records beside each other in the vector, and the slots stay zero.
//
// Costs: a record whose address comes after the last one is appended, O(1) amortised. Any other
// record costs a binary search and an insertion into the vector, which moves every record behind
// it: O(n) each, so adding n records in random order one by one is O(n^2). The loaders never pay
// that: they sort the records by address first and append them in order, O(n log n) for records
// in any order and O(n) for records already in order.
//
// Iteration runs in ascending order; std::next and std::prev of an iterator reach a record's
// neighbours. Adding a record may move every record, so iterators and references to listed
// records do not stay valid across an add. A moved-from list is empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "address/net_address.h"
#include "nodes/node_record.h"

namespace zumgrade {

class NodeList {
    using Records = std::vector<NodeRecord>;  // ascending by addressOrderKey of the address

public:
    using iterator = Records::iterator;
    using const_iterator = Records::const_iterator;

    NodeList() = default;
    NodeList(NodeList&& other) noexcept : records_(std::exchange(other.records_, {})) {}
    NodeList& operator=(NodeList&& other) noexcept
    {
        if (this != &other) {
            records_ = std::exchange(other.records_, {});
        }
        return *this;
    }
    NodeList(const NodeList&) = delete;
    NodeList& operator=(const NodeList&) = delete;
    ~NodeList() = default;

    bool empty() const { return records_.empty(); }
    std::size_t size() const { return records_.size(); }

    // Makes room for `count` records in all, so that appending up to that many allocates nothing.
    void reserve(std::size_t count) { records_.reserve(count); }

    iterator begin() { return records_.begin(); }
    iterator end() { return records_.end(); }
    const_iterator begin() const { return records_.begin(); }
    const_iterator end() const { return records_.end(); }

private:
    friend bool addNodeInOrder(NodeList& list, const NodeRecord& record);
    friend void freeNodeList(NodeList& list);
    friend NodeList nodeListOf(std::vector<NodeRecord> records);

    Records records_;
};

// Adds a copy of the record at its place by address, with both link slots emptied. When a record
// with the same four numbers is already listed (whatever the domains), that one stays and the
// newcomer is dropped. True when the record was added. O(1) amortised after the last record,
// O(n) anywhere else (see the costs above).
bool addNodeInOrder(NodeList& list, const NodeRecord& record);

// Takes over a record from newNodeRecord: it joins the list, or is released here.
bool addNodeInOrder(NodeList& list, std::unique_ptr<NodeRecord> record);

// A list of these records, given in any order: sorted by address with a stable sort, so that of
// several records with the same four numbers the first given stays, and with the link slots
// emptied. Records already in strictly ascending order are taken over without a copy, O(n);
// otherwise O(n log n), and the records are copied into a new vector, so that for a while both are
// held.
NodeList nodeListOf(std::vector<NodeRecord> records);

// Releases every record and the memory that held them; the list is empty afterwards.
void freeNodeList(NodeList& list);

}  // namespace zumgrade
