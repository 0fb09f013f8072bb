// An AddressList keeps its entries in a std::list, which gives the list order and positions that
// stay valid for the cursor, and an index from the four numbers to the entries that have them.
// The index makes the membership test and the place of a sorted add a search instead of a walk.
// Every result, the order of the entries and the cursor are those of the plain walk over a
// linked list; only a sorted add into a list that appends have left out of order still walks.
#include "address/address_list.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace zumgrade {

namespace {

constexpr unsigned char entryMarker = 1;
constexpr unsigned char endMarker = 0;

bool descends(const NetAddress& earlier, const NetAddress& later)
{
    return addressCompare(earlier, later) >= 0;
}

}  // namespace

AddressList::Key AddressList::keyOf(const NetAddress& address)
{
    // Each number's high byte with its sign bit flipped, then its low byte: unsigned order of the
    // packed key is then the signed order of zone, net, node, point that addressCompare follows.
    const auto part = [](const le16& value) { return Key{value.bytes[1] ^ 0x80u} << 8 | value.bytes[0]; };
    return part(address.zone) << 48 | part(address.net) << 32 | part(address.node) << 16 | part(address.point);
}

// The first entry of `group` in list order that equals `address`. An entry without a domain is
// alone in its group, and two entries of a group never share a domain, so at most `first` or the
// one entry with the address's domain can match.
std::optional<AddressList::Position> AddressList::matchIn(const Group& group, const NetAddress& address) const
{
    const std::string_view wanted = domainText(address);
    const std::string_view firstDomain = domainText(*group.first);
    if (wanted.empty() || firstDomain.empty() || firstDomain == wanted) {
        return group.first;
    }
    if (const auto found = group.others.find(wanted); found != group.others.end()) {
        return found->second;
    }
    return std::nullopt;
}

std::optional<AddressList::Position> AddressList::findEqual(const NetAddress& address) const
{
    const auto slot = index_.find(keyOf(address));
    if (slot == index_.end()) {
        return std::nullopt;
    }
    return matchIn(slot->second, address);
}

// Keeps descents_ up to date around `position`: sign +1 right after it was linked in, -1 right
// before it is unlinked. Its two pairs with its neighbours come or go, and the pair of the
// neighbours themselves goes or comes.
void AddressList::countOrderAround(Position position, int sign)
{
    const bool hasPrevious = position != entries_.begin();
    const bool hasNext = std::next(position) != entries_.end();
    std::size_t around = 0;
    std::size_t across = 0;
    if (hasPrevious) {
        around += descends(*std::prev(position), *position) ? 1 : 0;
    }
    if (hasNext) {
        around += descends(*position, *std::next(position)) ? 1 : 0;
    }
    if (hasPrevious && hasNext) {
        across = descends(*std::prev(position), *std::next(position)) ? 1 : 0;
    }
    if (sign > 0) {
        descents_ = descents_ + around - across;
    } else {
        descents_ = descents_ - around + across;
    }
}

// Links a copy of `address` in front of `before`. `slot` is the index's place for its numbers,
// `groupExists` tells whether entries with those numbers are there already, and `firstOfGroup`
// whether the new entry stands before all of them (a sorted add) or after them (an append).
// Either nothing changes (std::bad_alloc) or all is done.
void AddressList::insertBefore(Position before, const NetAddress& address, Index::iterator slot, bool groupExists,
                               bool firstOfGroup)
{
    Entries node;
    node.push_back(address);
    const Position added = node.begin();  // stays valid when the node is spliced over
    if (!groupExists) {
        index_.emplace_hint(slot, keyOf(address), Group{added, {}});
    } else {
        Group& group = slot->second;
        if (firstOfGroup) {
            group.others.emplace(domainText(*group.first), group.first);
            group.first = added;
        } else {
            group.others.emplace(domainText(*added), added);
        }
    }
    entries_.splice(before, node);
    countOrderAround(added, +1);
}

void AddressList::erase(Position position)
{
    const auto slot = index_.find(keyOf(*position));
    Group& group = slot->second;
    if (group.first != position) {
        group.others.erase(domainText(*position));
    } else if (group.others.empty()) {
        index_.erase(slot);
    } else {
        // The next entry with the same numbers takes over as the earliest in list order.
        const Key key = slot->first;
        const Position successor = std::find_if(std::next(position), entries_.end(),
                                                [key](const NetAddress& entry) { return keyOf(entry) == key; });
        group.others.erase(domainText(*successor));
        group.first = successor;
    }
    countOrderAround(position, -1);
    entries_.erase(position);
}

// Fills this empty list exactly as adding `arrivals` one after the other in sorted mode would:
// the first arrival of each set of numbers is kept, in ascending order. One stable sort stands in
// for a search per address.
void AddressList::fillSorted(const std::vector<NetAddress>& arrivals)
{
    if (arrivals.empty()) {
        return;
    }
    struct Arrival {
        Key key;
        NetAddress address;
    };
    std::vector<Arrival> byKey;
    byKey.reserve(arrivals.size());
    for (const NetAddress& address : arrivals) {
        byKey.push_back({keyOf(address), address});
    }
    const Key lastKey = byKey.back().key;
    const bool lastIsRepeat =
        std::any_of(byKey.begin(), byKey.end() - 1, [lastKey](const Arrival& a) { return a.key == lastKey; });

    const auto keyOrder = [](const Arrival& a, const Arrival& b) { return a.key < b.key; };
    if (!std::is_sorted(byKey.begin(), byKey.end(), keyOrder)) {
        std::stable_sort(byKey.begin(), byKey.end(), keyOrder);
    }
    for (auto run = byKey.begin(); run != byKey.end();) {
        const Key key = run->key;
        const Position added = entries_.insert(entries_.end(), run->address);
        index_.emplace_hint(index_.end(), key, Group{added, {}});
        run = std::find_if(run + 1, byKey.end(), [key](const Arrival& a) { return a.key != key; });
    }

    // The last add leaves the cursor on the entry that made it a repeat, else none.
    if (lastIsRepeat) {
        cursor_ = findEqual(arrivals.back());
    }
}

// Fills this empty list exactly as adding `arrivals` one after the other in append mode would:
// an arrival is kept unless it equals one kept before it, and the kept ones stay in arrival
// order. The list is laid out in arrival order first, then the arrivals are grouped by numbers
// with one stable sort, and each group drops its repeats.
void AddressList::fillAppended(const std::vector<NetAddress>& arrivals)
{
    if (arrivals.empty()) {
        return;
    }
    struct Arrival {
        Key key;
        Position position;
    };
    std::vector<Arrival> byKey;
    byKey.reserve(arrivals.size());
    for (const NetAddress& address : arrivals) {
        byKey.push_back({keyOf(address), entries_.insert(entries_.end(), address)});
    }
    const Position lastArrival = std::prev(entries_.end());
    bool lastIsRepeat = false;

    const auto keyOrder = [](const Arrival& a, const Arrival& b) { return a.key < b.key; };
    if (!std::is_sorted(byKey.begin(), byKey.end(), keyOrder)) {
        std::stable_sort(byKey.begin(), byKey.end(), keyOrder);
    }
    for (auto run = byKey.begin(); run != byKey.end();) {
        const Key key = run->key;
        const auto runEnd = std::find_if(run + 1, byKey.end(), [key](const Arrival& a) { return a.key != key; });
        // The first arrival with these numbers is kept. When it has no domain it equals every
        // later one; else each later one is a repeat when it has no domain or a domain already kept.
        Group group{run->position, {}};
        const bool firstHasDomain = runEnd - run > 1 && !domainText(*group.first).empty();
        for (auto later = run + 1; later != runEnd; ++later) {
            const std::string_view domain = domainText(*later->position);
            const bool kept = firstHasDomain && !domain.empty() && domain != domainText(*group.first) &&
                              group.others.emplace(domain, later->position).second;
            if (!kept) {
                lastIsRepeat = lastIsRepeat || later->position == lastArrival;
                entries_.erase(later->position);
            }
        }
        index_.emplace_hint(index_.end(), key, std::move(group));
        run = runEnd;
    }
    for (auto earlier = entries_.begin(), later = std::next(earlier); later != entries_.end();
         ++earlier, ++later) {
        descents_ += descends(*earlier, *later) ? 1 : 0;
    }

    if (lastIsRepeat) {
        cursor_ = findEqual(arrivals.back());
    }
}

NetAddress* AddressList::copyCursor(NetAddress& out) const
{
    if (!cursor_) {
        return nullptr;
    }
    out = **cursor_;
    return &out;
}

void AddressList::swap(AddressList& other) noexcept
{
    entries_.swap(other.entries_);
    index_.swap(other.index_);
    std::swap(cursor_, other.cursor_);
    std::swap(descents_, other.descents_);
}

AddressList newAddressList()
{
    return AddressList{};
}

void freeAddressList(AddressList& list)
{
    list = AddressList{};
}

NetAddress* addressListFirst(AddressList& list, NetAddress& out)
{
    list.cursor_.reset();
    if (!list.entries_.empty()) {
        list.cursor_ = list.entries_.begin();
    }
    return list.copyCursor(out);
}

NetAddress* addressListNext(AddressList& list, NetAddress& out)
{
    if (list.cursor_ && ++*list.cursor_ == list.entries_.end()) {
        list.cursor_.reset();
    }
    return list.copyCursor(out);
}

NetAddress* addressListCurrent(const AddressList& list, NetAddress& out)
{
    return list.copyCursor(out);
}

int addressListContains(AddressList& list, const NetAddress& address)
{
    list.cursor_ = list.findEqual(address);
    return list.cursor_ ? 1 : 0;
}

int addressListCount(const AddressList& list)
{
    return static_cast<int>(list.entries_.size());
}

NetAddress* addressListAt(AddressList& list, int n, NetAddress& out)
{
    list.cursor_.reset();
    const std::size_t size = list.entries_.size();
    if (n >= 0 && static_cast<std::size_t>(n) < size) {
        const auto steps = static_cast<std::size_t>(n);
        list.cursor_ = steps < size / 2
                           ? std::next(list.entries_.begin(), static_cast<std::ptrdiff_t>(steps))
                           : std::prev(list.entries_.end(), static_cast<std::ptrdiff_t>(size - steps));
    }
    return list.copyCursor(out);
}

int addressListAdd(AddressList& list, const NetAddress& address, int keepSorted)
{
    list.cursor_.reset();
    const AddressList::Key key = AddressList::keyOf(address);
    const auto slot = list.index_.lower_bound(key);
    const bool groupExists = slot != list.index_.end() && slot->first == key;
    if (groupExists) {
        if (const auto match = list.matchIn(slot->second, address)) {
            list.cursor_ = match;
            return 0;
        }
    }
    try {
        if (keepSorted == 0 || list.entries_.empty()) {
            list.insertBefore(list.entries_.end(), address, slot, groupExists, false);
            return 1;
        }
        // Sorted mode: in front of the first entry that does not sort below the address, refused
        // when that entry has the same numbers. In a sorted list that entry is the index's next.
        AddressList::Position place;
        if (list.descents_ == 0) {
            if (groupExists) {
                return 0;
            }
            place = slot == list.index_.end() ? list.entries_.end() : slot->second.first;
        } else {
            place = std::find_if(list.entries_.begin(), list.entries_.end(),
                                 [&](const NetAddress& entry) { return addressCompare(entry, address) >= 0; });
            if (place != list.entries_.end() && addressCompare(*place, address) == 0) {
                return 0;
            }
        }
        list.insertBefore(place, address, slot, groupExists, true);
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int addressListRemove(AddressList& list, const NetAddress& address)
{
    const auto match = list.findEqual(address);
    list.cursor_.reset();
    if (!match) {
        return 0;
    }
    const bool wasFirst = *match == list.entries_.begin();
    const auto previous = wasFirst ? list.entries_.end() : std::prev(*match);
    list.erase(*match);
    if (!wasFirst) {
        list.cursor_ = previous;
    } else if (!list.entries_.empty()) {
        list.cursor_ = list.entries_.begin();
    }
    return 1;
}

AddressList readAddressList(std::FILE* in, int keepSorted)
{
    std::vector<NetAddress> arrived;
    for (;;) {
        const int marker = std::getc(in);
        if (marker == endMarker || marker == EOF) {
            break;
        }
        NetAddress address;
        if (std::fread(&address, sizeof address, 1, in) != 1) {
            break;  // cut off inside an entry: that entry is dropped
        }
        arrived.push_back(address);
    }
    AddressList list;
    if (keepSorted != 0) {
        list.fillSorted(arrived);
    } else {
        list.fillAppended(arrived);
    }
    return list;
}

int writeAddressList(AddressList& list, std::FILE* out)
{
    list.cursor_.reset();
    unsigned char record[1 + sizeof(NetAddress)];
    record[0] = entryMarker;
    for (const NetAddress& entry : list.entries_) {
        std::memcpy(record + 1, &entry, sizeof entry);
        if (std::fwrite(record, 1, sizeof record, out) != sizeof record) {
            return 0;
        }
    }
    return std::putc(endMarker, out) == endMarker ? 1 : 0;
}

}  // namespace zumgrade
