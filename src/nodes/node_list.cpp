#include "nodes/node_list.h"

#include <algorithm>
#include <cassert>

#include "platform/first_of_each_key.h"

namespace zumgrade {

namespace {

void emptyLinks(NodeRecord& record)
{
    record.next = {};
    record.previous = {};
}

// The list's shape over records[first .. end): addresses in strictly ascending order, link slots
// empty. Debug builds check it after a change, over the places the change touched.
[[maybe_unused]] bool inOrderWithoutLinks(const std::vector<NodeRecord>& records, std::size_t first, std::size_t end)
{
    for (std::size_t i = first; i < end; ++i) {
        const NodeRecord& record = records[i];
        if (record.next != LinkSlot{} || record.previous != LinkSlot{} ||
            (i > first && addressOrderKey(records[i - 1].address) >= addressOrderKey(record.address))) {
            return false;
        }
    }
    return true;
}

// inOrderWithoutLinks over an add's place and its two neighbours.
[[maybe_unused]] bool inOrderAround(const std::vector<NodeRecord>& records, std::size_t place)
{
    return inOrderWithoutLinks(records, place == 0 ? 0 : place - 1, std::min(place + 2, records.size()));
}

}  // namespace

bool addNodeInOrder(NodeList& list, const NodeRecord& record)
{
    const std::uint64_t key = addressOrderKey(record.address);
    auto& records = list.records_;
    NodeList::iterator placed;
    if (records.empty() || addressOrderKey(records.back().address) < key) {
        placed = records.insert(records.end(), record);
    } else {
        // The last record's key is not below `key`, so the search stops on a record.
        const auto at = std::partition_point(records.begin(), records.end(), [key](const NodeRecord& listed) {
            return addressOrderKey(listed.address) < key;
        });
        if (addressOrderKey(at->address) == key) {
            return false;
        }
        placed = records.insert(at, record);
    }
    emptyLinks(*placed);
    assert(inOrderAround(records, static_cast<std::size_t>(placed - records.begin())));
    return true;
}

bool addNodeInOrder(NodeList& list, std::unique_ptr<NodeRecord> record)
{
    return record != nullptr && addNodeInOrder(list, *record);
}

NodeList nodeListOf(std::vector<NodeRecord> records)
{
    NodeList list;
    // One pass empties the links and tells whether the records are already in strict order.
    bool inOrder = true;
    std::uint64_t previousKey = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        emptyLinks(records[i]);
        const std::uint64_t key = addressOrderKey(records[i].address);
        inOrder = inOrder && (i == 0 || previousKey < key);
        previousKey = key;
    }
    if (inOrder) {
        list.records_ = std::move(records);
        assert(inOrderWithoutLinks(list.records_, 0, list.records_.size()));
        return list;
    }

    // Sort positions rather than the records themselves, then copy each record once to its place.
    struct Place {
        std::uint64_t key;
        std::size_t position;
    };
    std::vector<Place> places;
    places.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        places.push_back({addressOrderKey(records[i].address), i});
    }
    sortKeepingFirstOfEachKey(places);

    list.records_.reserve(places.size());
    for (const Place& place : places) {
        list.records_.push_back(records[place.position]);
    }
    assert(inOrderWithoutLinks(list.records_, 0, list.records_.size()));
    return list;
}

void freeNodeList(NodeList& list)
{
    NodeList::Records().swap(list.records_);
}

}  // namespace zumgrade
