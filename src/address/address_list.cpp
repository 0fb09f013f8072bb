// An AddressList keeps its entries in an array of slots linked in list order, which gives the list
// order and positions that stay valid for the cursor, and, once a lookup has needed it, an index
// from the four numbers to the entries that have them. The index makes the membership test and the
// place of a sorted add a search instead of a walk; a list that is only read, written and released
// never pays for it. Every result, the order of the entries and the cursor are those of the plain
// walk over a linked list; only a sorted add into a list that appends have left out of order
// still walks.
#include "address/address_list.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory_resource>
#include <new>
#include <span>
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

// Holds a stream's lock while a list is read, so that each marker can be taken with getc_unlocked.
class StreamLock {
public:
    explicit StreamLock(std::FILE* stream) : stream_(stream) { flockfile(stream_); }
    ~StreamLock() { funlockfile(stream_); }
    StreamLock(const StreamLock&) = delete;
    StreamLock& operator=(const StreamLock&) = delete;

private:
    std::FILE* stream_;
};

// One entry in stream form into `address`; false at the end marker, at the end of the stream and
// when the stream ends inside the entry (which is then dropped).
bool readEntry(std::FILE* in, NetAddress& address)
{
    const int marker = getc_unlocked(in);
    if (marker == endMarker || marker == EOF) {
        return false;
    }
    return std::fread(&address, sizeof address, 1, in) == 1;
}

// The four numbers as one key whose unsigned order is the order addressCompare gives: each
// number's high byte with its sign bit flipped, then its low byte.
std::uint64_t keyOf(const NetAddress& address)
{
    const auto part = [](const le16& value) {
        return std::uint64_t{value.bytes[1] ^ 0x80u} << 8 | value.bytes[0];
    };
    return part(address.zone) << 48 | part(address.net) << 32 | part(address.node) << 16 | part(address.point);
}

// The domain text zero-padded; distinct texts give distinct keys, as a text holds no NUL.
std::array<char, 12> domainKeyOf(const NetAddress& address)
{
    const std::string_view text = domainText(address);
    std::array<char, 12> key{};
    std::copy(text.begin(), text.end(), key.begin());
    return key;
}

}  // namespace

// Builds the index from the list as it stands, unless it is there already. Without memory for it
// the list stays without index, and lookups walk.
void AddressList::buildIndex() noexcept
{
    if (index_) {
        return;
    }
    try {
        Index built;
        for (Slot slot = head_; slot != none; slot = slots_[slot].next) {
            const Key key = keyOf(at(slot));
            if (built.empty() || std::prev(built.end())->first < key) {
                built.emplace_hint(built.end(), key, Group{slot, {}});  // ascending input: no search
            } else if (const auto [group, fresh] = built.try_emplace(key, Group{slot, {}}); !fresh) {
                group->second.others.emplace(domainKeyOf(at(slot)), slot);
            }
        }
        index_ = std::move(built);
    } catch (const std::bad_alloc&) {
        index_.reset();
    }
}

// The first entry of `group` in list order that equals `address`, or none. An entry without a
// domain is alone in its group, and two entries of a group never share a domain, so at most
// `first` or the one entry with the address's domain can match.
AddressList::Slot AddressList::matchIn(const Group& group, const NetAddress& address) const
{
    const std::string_view wanted = domainText(address);
    const std::string_view firstDomain = domainText(at(group.first));
    if (wanted.empty() || firstDomain.empty() || firstDomain == wanted) {
        return group.first;
    }
    const auto found = group.others.find(domainKeyOf(address));
    return found != group.others.end() ? found->second : none;
}

// The first entry in list order that equals `address`, or none: through the index when it is
// built, else by walking the list.
AddressList::Slot AddressList::findEqual(const NetAddress& address) const
{
    if (!index_) {
        for (Slot slot = head_; slot != none; slot = slots_[slot].next) {
            if (addressEqual(at(slot), address) != 0) {
                return slot;
            }
        }
        return none;
    }
    const auto group = index_->find(keyOf(address));
    return group != index_->end() ? matchIn(group->second, address) : none;
}

// A slot holding a copy of `address`, not yet linked: a free one if there is one. Either it is
// done or nothing changes (std::bad_alloc).
AddressList::Slot AddressList::takeSlot(const NetAddress& address)
{
    if (free_ != none) {
        const Slot slot = free_;
        free_ = slots_[slot].next;
        slots_[slot].address = address;
        return slot;
    }
    if (slots_.size() >= none) {
        throw std::bad_alloc();  // no slot number left
    }
    slots_.push_back({address, none, none});
    return static_cast<Slot>(slots_.size() - 1);
}

void AddressList::releaseSlot(Slot slot) noexcept
{
    slots_[slot].next = free_;
    free_ = slot;
}

// Links the unlinked `slot` in front of `before`, or at the end when `before` is none.
void AddressList::link(Slot slot, Slot before) noexcept
{
    const Slot previous = before == none ? tail_ : slots_[before].previous;
    slots_[slot].previous = previous;
    slots_[slot].next = before;
    (previous == none ? head_ : slots_[previous].next) = slot;
    (before == none ? tail_ : slots_[before].previous) = slot;
    ++count_;
    countOrderAround(slot, +1);
}

// Keeps descents_ up to date around `slot`: sign +1 right after it was linked in, -1 right
// before it is unlinked. Its two pairs with its neighbours come or go, and the pair of the
// neighbours themselves goes or comes.
void AddressList::countOrderAround(Slot slot, int sign)
{
    const Slot previous = slots_[slot].previous;
    const Slot next = slots_[slot].next;
    std::size_t around = 0;
    std::size_t across = 0;
    if (previous != none) {
        around += descends(at(previous), at(slot)) ? 1 : 0;
    }
    if (next != none) {
        around += descends(at(slot), at(next)) ? 1 : 0;
    }
    if (previous != none && next != none) {
        across = descends(at(previous), at(next)) ? 1 : 0;
    }
    if (sign > 0) {
        descents_ = descents_ + around - across;
    } else {
        descents_ = descents_ - around + across;
    }
}

// Links a copy of `address` in front of `before` (none: at the end) in an indexed list. `group`
// is the index's place for its numbers, `groupExists` tells whether entries with those numbers
// are there already, and `firstOfGroup` whether the new entry stands before all of them (a sorted
// add) or after them (an append). Either nothing changes (std::bad_alloc) or all is done.
void AddressList::insertBefore(Slot before, const NetAddress& address, Index::iterator group, bool groupExists,
                               bool firstOfGroup)
{
    const Slot added = takeSlot(address);
    try {
        if (!groupExists) {
            index_->emplace_hint(group, keyOf(address), Group{added, {}});
        } else if (firstOfGroup) {
            Group& shared = group->second;
            shared.others.emplace(domainKeyOf(at(shared.first)), shared.first);
            shared.first = added;
        } else {
            group->second.others.emplace(domainKeyOf(address), added);
        }
    } catch (...) {
        releaseSlot(added);
        throw;
    }
    link(added, before);
}

// Links the entries just placed in the slots of an empty list, in the order of the slots.
// `descents` is the number of neighbours among them not in strictly ascending order.
void AddressList::linkInSlotOrder(std::size_t descents) noexcept
{
    count_ = slots_.size();
    head_ = count_ == 0 ? none : 0;
    tail_ = count_ == 0 ? none : static_cast<Slot>(count_ - 1);
    descents_ = descents;
    for (Slot slot = 0; slot < count_; ++slot) {
        slots_[slot].previous = slot == 0 ? none : slot - 1;
        slots_[slot].next = slot + 1 == count_ ? none : slot + 1;
    }
}

void AddressList::erase(Slot slot)
{
    if (index_) {
        const auto group = index_->find(keyOf(at(slot)));
        Group& shared = group->second;
        if (shared.first != slot) {
            shared.others.erase(domainKeyOf(at(slot)));
        } else if (shared.others.empty()) {
            index_->erase(group);
        } else {
            // The next entry with the same numbers takes over as the earliest in list order.
            const Key key = group->first;
            Slot successor = slots_[slot].next;
            while (keyOf(at(successor)) != key) {
                successor = slots_[successor].next;
            }
            shared.others.erase(domainKeyOf(at(successor)));
            shared.first = successor;
        }
    }
    countOrderAround(slot, -1);
    const Slot previous = slots_[slot].previous;
    const Slot next = slots_[slot].next;
    (previous == none ? head_ : slots_[previous].next) = next;
    (next == none ? tail_ : slots_[next].previous) = previous;
    --count_;
    releaseSlot(slot);
}

NetAddress* AddressList::copyCursor(NetAddress& out) const
{
    if (cursor_ == none) {
        return nullptr;
    }
    out = at(cursor_);
    return &out;
}

void AddressList::swap(AddressList& other) noexcept
{
    slots_.swap(other.slots_);
    std::swap(head_, other.head_);
    std::swap(tail_, other.tail_);
    std::swap(free_, other.free_);
    std::swap(count_, other.count_);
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
    list.cursor_ = list.head_;
    return list.copyCursor(out);
}

NetAddress* addressListNext(AddressList& list, NetAddress& out)
{
    if (list.cursor_ != AddressList::none) {
        list.cursor_ = list.slots_[list.cursor_].next;
    }
    return list.copyCursor(out);
}

NetAddress* addressListCurrent(const AddressList& list, NetAddress& out)
{
    return list.copyCursor(out);
}

int addressListContains(AddressList& list, const NetAddress& address)
{
    list.buildIndex();
    list.cursor_ = list.findEqual(address);
    return list.cursor_ != AddressList::none ? 1 : 0;
}

int addressListCount(const AddressList& list)
{
    return static_cast<int>(list.count_);
}

NetAddress* addressListAt(AddressList& list, int n, NetAddress& out)
{
    list.cursor_ = AddressList::none;
    const std::size_t size = list.count_;
    if (n >= 0 && static_cast<std::size_t>(n) < size) {
        const auto steps = static_cast<std::size_t>(n);
        AddressList::Slot slot;
        if (steps < size / 2) {
            slot = list.head_;
            for (std::size_t i = 0; i < steps; ++i) {
                slot = list.slots_[slot].next;
            }
        } else {
            slot = list.tail_;
            for (std::size_t i = steps + 1; i < size; ++i) {
                slot = list.slots_[slot].previous;
            }
        }
        list.cursor_ = slot;
    }
    return list.copyCursor(out);
}

int addressListAdd(AddressList& list, const NetAddress& address, int keepSorted)
{
    using Slot = AddressList::Slot;
    list.cursor_ = AddressList::none;
    list.buildIndex();
    if (!list.index_) {
        // No memory for the index: nothing is added, but an equal entry takes the cursor as a
        // refusal would.
        list.cursor_ = list.findEqual(address);
        return 0;
    }
    AddressList::Index& index = *list.index_;
    const AddressList::Key key = keyOf(address);
    const auto group = index.lower_bound(key);
    const bool groupExists = group != index.end() && group->first == key;
    if (groupExists) {
        if (const Slot match = list.matchIn(group->second, address); match != AddressList::none) {
            list.cursor_ = match;
            return 0;
        }
    }
    try {
        if (keepSorted == 0 || list.count_ == 0) {
            list.insertBefore(AddressList::none, address, group, groupExists, false);
            return 1;
        }
        // Sorted mode: in front of the first entry that does not sort below the address, refused
        // when that entry has the same numbers. In a sorted list that entry is the index's next.
        Slot place = AddressList::none;
        if (list.descents_ == 0) {
            if (groupExists) {
                return 0;
            }
            place = group == index.end() ? AddressList::none : group->second.first;
        } else {
            place = list.head_;
            while (place != AddressList::none && addressCompare(list.at(place), address) < 0) {
                place = list.slots_[place].next;
            }
            if (place != AddressList::none && addressCompare(list.at(place), address) == 0) {
                return 0;
            }
        }
        list.insertBefore(place, address, group, groupExists, true);
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int addressListRemove(AddressList& list, const NetAddress& address)
{
    list.buildIndex();
    const AddressList::Slot match = list.findEqual(address);
    list.cursor_ = AddressList::none;
    if (match == AddressList::none) {
        return 0;
    }
    const AddressList::Slot previous = list.slots_[match].previous;
    list.erase(match);
    list.cursor_ = previous != AddressList::none ? previous : list.head_;
    return 1;
}

namespace {

// An arrival's numbers and its place among the arrivals, sorted to find the repeats.
struct Arrival {
    std::uint64_t key;  // keyOf the address
    std::uint32_t order;
};

// Sorted mode: the first arrival of each set of numbers is kept, the rest are repeats. `kept`
// comes in with every arrival and leaves with the kept ones, in ascending order.
void keepForSortedMode(std::pmr::vector<Arrival>& kept)
{
    std::sort(kept.begin(), kept.end(),
              [](const Arrival& a, const Arrival& b) { return a.key != b.key ? a.key < b.key : a.order < b.order; });
    const auto repeats = std::unique(kept.begin(), kept.end(), [](const Arrival& a, const Arrival& b) {
        return a.key == b.key;
    });
    kept.erase(repeats, kept.end());
}

// Append mode: an arrival is a repeat when it equals one kept before it. The earliest arrival of
// each set of numbers is kept. When it has no domain it equals every later one; else a later one
// is kept when it has a domain of its own that no earlier arrival had. `kept` comes in with every
// arrival and leaves with the kept ones, in arrival order; grouping by numbers and then by domain
// puts each arrival next to those it might repeat.
void keepForAppendMode(std::pmr::vector<Arrival>& kept, std::span<const NetAddress> arrivals)
{
    const auto domainOf = [&](const Arrival& a) { return domainText(arrivals[a.order]); };
    std::sort(kept.begin(), kept.end(), [&](const Arrival& a, const Arrival& b) {
        if (a.key != b.key) {
            return a.key < b.key;
        }
        const std::string_view domainA = domainOf(a);
        const std::string_view domainB = domainOf(b);
        return domainA != domainB ? domainA < domainB : a.order < b.order;
    });
    std::pmr::vector<bool> dropped(arrivals.size(), false, kept.get_allocator());
    for (auto run = kept.begin(); run != kept.end();) {
        const auto runEnd = std::find_if(run, kept.end(), [&](const Arrival& a) { return a.key != run->key; });
        if (runEnd - run == 1) {
            run = runEnd;  // numbers of its own: nothing to repeat
            continue;
        }
        const auto earliest =
            std::min_element(run, runEnd, [](const Arrival& a, const Arrival& b) { return a.order < b.order; });
        const std::string_view earliestDomain = domainOf(*earliest);
        std::string_view previousDomain;  // of the arrival before `later` in this run
        for (auto later = run; later != runEnd; ++later) {
            const std::string_view domain = domainOf(*later);
            const bool seenBefore = later != run && previousDomain == domain;
            previousDomain = domain;
            if (later != earliest &&
                (earliestDomain.empty() || domain.empty() || domain == earliestDomain || seenBefore)) {
                dropped[later->order] = true;
            }
        }
        run = runEnd;
    }
    kept.clear();
    for (std::uint32_t order = 0; order < arrivals.size(); ++order) {
        if (!dropped[order]) {
            kept.push_back({keyOf(arrivals[order]), order});
        }
    }
}

}  // namespace

AddressList readAddressList(std::FILE* in, int keepSorted)
{
    // The arrivals of a list of usual length are gathered on the stack (longer ones spill over to
    // the heap); the list's own entries then take one allocation of their exact size.
    constexpr std::size_t usualLength = 64;
    std::array<std::byte, usualLength * (sizeof(NetAddress) + sizeof(Arrival)) + 64> scratch;
    std::pmr::monotonic_buffer_resource scratchMemory(scratch.data(), scratch.size());
    std::pmr::vector<NetAddress> arrivals(&scratchMemory);
    arrivals.reserve(usualLength);
    bool ascending = true;  // each arrival's numbers above those before it
    {
        const StreamLock lock(in);
        std::uint64_t previousKey = 0;
        for (;;) {
            if (arrivals.size() >= AddressList::none) {
                throw std::bad_alloc();  // more entries than a list can number
            }
            NetAddress& arrival = arrivals.emplace_back();
            if (!readEntry(in, arrival)) {
                arrivals.pop_back();
                break;
            }
            const std::uint64_t key = keyOf(arrival);
            ascending = ascending && (arrivals.size() == 1 || previousKey < key);
            previousKey = key;
        }
    }

    AddressList list;
    if (ascending) {
        // No repeats, and already where either mode puts them.
        list.slots_.resize(arrivals.size());
        for (std::size_t i = 0; i < arrivals.size(); ++i) {
            list.slots_[i].address = arrivals[i];
        }
        list.linkInSlotOrder(0);
        return list;
    }

    // Else the repeats are sorted out as the adds one by one would have done.
    std::pmr::vector<Arrival> kept(&scratchMemory);
    kept.reserve(arrivals.size());
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        kept.push_back({keyOf(arrivals[i]), static_cast<std::uint32_t>(i)});
    }
    if (keepSorted != 0) {
        keepForSortedMode(kept);
    } else {
        keepForAppendMode(kept, arrivals);
    }
    list.slots_.resize(kept.size());
    std::size_t descents = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        list.slots_[i].address = arrivals[kept[i].order];
        descents += i > 0 && kept[i - 1].key >= kept[i].key ? 1 : 0;  // as descends() tells
    }
    list.linkInSlotOrder(descents);
    // The last add leaves the cursor on the entry that made it a repeat, if any.
    const auto lastOrder = static_cast<std::uint32_t>(arrivals.size() - 1);
    if (std::none_of(kept.begin(), kept.end(), [&](const Arrival& a) { return a.order == lastOrder; })) {
        list.cursor_ = list.findEqual(arrivals.back());
    }
    return list;
}

int writeAddressList(AddressList& list, std::FILE* out)
{
    list.cursor_ = AddressList::none;
    // The stream form is gathered in chunks, so that a list of usual length is one write.
    constexpr std::size_t recordSize = 1 + sizeof(NetAddress);
    std::array<unsigned char, 4096> chunk;
    std::size_t used = 0;
    const auto handOver = [&] {
        const bool whole = std::fwrite(chunk.data(), 1, used, out) == used;
        used = 0;
        return whole;
    };
    for (AddressList::Slot slot = list.head_; slot != AddressList::none; slot = list.slots_[slot].next) {
        if (chunk.size() - used < recordSize && !handOver()) {
            return 0;
        }
        chunk[used] = entryMarker;
        std::memcpy(chunk.data() + used + 1, &list.at(slot), sizeof(NetAddress));
        used += recordSize;
    }
    if (used == chunk.size() && !handOver()) {
        return 0;
    }
    chunk[used++] = endMarker;
    return handOver() ? 1 : 0;
}

}  // namespace zumgrade
