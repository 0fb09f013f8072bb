// An AddressList keeps its entries in one vector in list order, the cursor as a place in it, and a
// flag that tells whether the entries' numbers stand in strictly ascending order. While they do,
// there is at most one entry with any four numbers and a lookup is a binary search; once appends
// have left them out of order, lookups walk the entries as they would walk a linked list. Every
// result, the order of the entries and the cursor are those of the plain walk.
#include "address/address_list.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory_resource>
#include <new>
#include <span>
#include <string_view>
#include <utility>

#include "platform/first_of_each_key.h"

namespace zumgrade {

namespace {

using Entries = std::vector<NetAddress>;

constexpr unsigned char entryMarker = 1;
constexpr unsigned char endMarker = 0;

// The first entry whose numbers do not sort below `key`. In strictly ascending entries it is the
// only one that can have those numbers.
Entries::const_iterator lowerBound(const Entries& entries, std::uint64_t key)
{
    return std::partition_point(entries.begin(), entries.end(),
                                [key](const NetAddress& e) { return addressOrderKey(e) < key; });
}

bool strictlyAscending(std::span<const NetAddress> entries)
{
    return std::adjacent_find(entries.begin(), entries.end(), [](const NetAddress& a, const NetAddress& b) {
               return addressOrderKey(a) >= addressOrderKey(b);
           }) == entries.end();
}

}  // namespace

AddressList::AddressList(AddressList&& other) noexcept
    : entries_(std::exchange(other.entries_, {})),
      cursor_(std::exchange(other.cursor_, none)),
      sorted_(std::exchange(other.sorted_, true))
{
}

AddressList& AddressList::operator=(AddressList&& other) noexcept
{
    if (this != &other) {
        entries_ = std::exchange(other.entries_, {});
        cursor_ = std::exchange(other.cursor_, none);
        sorted_ = std::exchange(other.sorted_, true);
    }
    return *this;
}

// The place of the first entry in list order that equals `address`, or none.
std::size_t AddressList::findEqual(const NetAddress& address) const
{
    const auto placeOf = [&](Entries::const_iterator found) {
        return found != entries_.end() ? static_cast<std::size_t>(found - entries_.begin()) : none;
    };
    const std::uint64_t key = addressOrderKey(address);
    if (sorted_) {
        const auto candidate = lowerBound(entries_, key);
        const bool equal = candidate != entries_.end() && addressEqual(*candidate, address) != 0;
        return equal ? placeOf(candidate) : none;
    }
    return placeOf(std::find_if(entries_.begin(), entries_.end(), [&](const NetAddress& e) {
        return addressOrderKey(e) == key && addressEqual(e, address) != 0;
    }));
}

NetAddress* AddressList::copyCursor(NetAddress& out) const
{
    if (cursor_ == none) {
        return nullptr;
    }
    out = entries_[cursor_];
    return &out;
}

// Debug builds check after every change of the entries that the cursor and the sorted flag agree
// with them; other builds check nothing. The whole check walks the entries, so it follows only the
// changes that walk them anyway.
void AddressList::checkInvariants() const
{
    assert(cursor_ == none || cursor_ < entries_.size());
    assert(sorted_ == strictlyAscending(entries_));
}

// The check after an add, which may cost no more than a search: only the new entry at `place` and
// its neighbours are looked at. An add never mends a descent, so a list not flagged sorted stays
// unsorted, and a sorted one stays sorted where its new entry lies in order between them.
void AddressList::checkInvariantsAround([[maybe_unused]] std::size_t place) const
{
    assert(place < entries_.size());
    assert(cursor_ == none || cursor_ < entries_.size());
    [[maybe_unused]] const std::size_t first = place == 0 ? 0 : place - 1;
    [[maybe_unused]] const std::size_t end = std::min(place + 2, entries_.size());
    assert(!sorted_ || strictlyAscending(std::span(entries_).subspan(first, end - first)));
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
    list.cursor_ = list.entries_.empty() ? AddressList::none : 0;
    return list.copyCursor(out);
}

NetAddress* addressListNext(AddressList& list, NetAddress& out)
{
    if (list.cursor_ != AddressList::none) {
        ++list.cursor_;
        if (list.cursor_ == list.entries_.size()) {
            list.cursor_ = AddressList::none;
        }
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
    return list.cursor_ != AddressList::none ? 1 : 0;
}

int addressListCount(const AddressList& list)
{
    return static_cast<int>(list.entries_.size());
}

std::span<const NetAddress> addressListEntries(const AddressList& list)
{
    return list.entries_;
}

NetAddress* addressListAt(AddressList& list, int n, NetAddress& out)
{
    const bool inside = n >= 0 && static_cast<std::size_t>(n) < list.entries_.size();
    list.cursor_ = inside ? static_cast<std::size_t>(n) : AddressList::none;
    return list.copyCursor(out);
}

int addressListAdd(AddressList& list, const NetAddress& address, int keepSorted)
{
    Entries& entries = list.entries_;
    list.cursor_ = list.findEqual(address);
    if (list.cursor_ != AddressList::none) {
        return 0;  // an equal entry is there, and the cursor stays on it
    }
    // Append mode puts the address last; sorted mode in front of the first entry that does not
    // sort below it, and refuses it when that entry has the same numbers.
    const std::uint64_t key = addressOrderKey(address);
    auto place = entries.cend();
    if (keepSorted != 0) {
        place = list.sorted_ ? lowerBound(entries, key)
                             : std::find_if(entries.cbegin(), entries.cend(),
                                            [key](const NetAddress& e) { return addressOrderKey(e) >= key; });
        if (place != entries.cend() && addressOrderKey(*place) == key) {
            return 0;
        }
    }
    // Put in front of an entry, the address keeps sorted entries sorted and cannot mend unsorted
    // ones; put last, it must sort above the last entry.
    const bool staysSorted =
        list.sorted_ && (place != entries.cend() || entries.empty() || addressOrderKey(entries.back()) < key);
    const auto at = static_cast<std::size_t>(place - entries.cbegin());
    try {
        entries.insert(place, address);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    list.sorted_ = staysSorted;
    list.checkInvariantsAround(at);
    return 1;
}

int addressListRemove(AddressList& list, const NetAddress& address)
{
    Entries& entries = list.entries_;
    const std::size_t match = list.findEqual(address);
    list.cursor_ = AddressList::none;
    if (match == AddressList::none) {
        return 0;
    }
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(match));
    if (match > 0) {
        list.cursor_ = match - 1;
    } else if (!entries.empty()) {
        list.cursor_ = 0;
    }
    // Taking out the entry of a descent may leave the rest in order.
    list.sorted_ = list.sorted_ || strictlyAscending(entries);
    list.checkInvariants();
    return 1;
}

namespace {

// Holds a stream's lock while a list is read, so that each entry can be taken without locking.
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
    return fread_unlocked(&address, sizeof address, 1, in) == 1;
}

// An arrival's numbers and its place among the arrivals, sorted to find the repeats of sorted mode.
struct Arrival {
    std::uint64_t key;       // addressOrderKey
    std::uint32_t position;  // among the arrivals
};

// Sorted mode keeps the first arrival of each set of numbers. Leaves the places of the kept
// arrivals in `kept`, in ascending order of their numbers.
void keepForSortedMode(std::span<const NetAddress> arrivals, std::pmr::vector<std::uint32_t>& kept)
{
    std::pmr::vector<Arrival> sorted(kept.get_allocator());
    sorted.reserve(arrivals.size());
    for (std::uint32_t position = 0; position < arrivals.size(); ++position) {
        sorted.push_back({addressOrderKey(arrivals[position]), position});
    }
    sortKeepingFirstOfEachKey(sorted);
    for (const Arrival& arrival : sorted) {
        kept.push_back(arrival.position);
    }
}

// An arrival with its domain as two numbers: the text zero-padded to 12 bytes, first byte highest.
// Distinct texts give distinct numbers (a text holds no NUL), and the empty text gives zeros.
struct AppendArrival {
    std::uint64_t numbers;     // addressOrderKey
    std::uint64_t domainHead;  // bytes 0 to 7
    std::uint32_t domainTail;  // bytes 8 to 11
    std::uint32_t order;       // place among the arrivals

    bool hasDomain() const { return domainHead != 0; }
    bool sameDomain(const AppendArrival& other) const
    {
        return domainHead == other.domainHead && domainTail == other.domainTail;
    }
};

AppendArrival appendArrivalOf(const NetAddress& address, std::uint32_t order)
{
    const std::string_view text = domainText(address);
    AppendArrival arrival{addressOrderKey(address), 0, 0, order};
    for (std::size_t i = 0; i < 12; ++i) {
        const std::uint8_t byte = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
        if (i < 8) {
            arrival.domainHead = arrival.domainHead << 8 | byte;
        } else {
            arrival.domainTail = arrival.domainTail << 8 | byte;
        }
    }
    return arrival;
}

// Append mode: an arrival is a repeat when it equals one kept before it. Of each set of numbers the
// earliest arrival is kept; when it has no domain it equals every later one, else each later one
// with a domain that no earlier arrival had is kept too. Leaves the places of the kept arrivals in
// `kept`, in arrival order.
void keepForAppendMode(std::span<const NetAddress> arrivals, std::pmr::vector<std::uint32_t>& kept)
{
    std::pmr::vector<AppendArrival> sorted(kept.get_allocator());
    sorted.reserve(arrivals.size());
    for (std::uint32_t order = 0; order < arrivals.size(); ++order) {
        sorted.push_back(appendArrivalOf(arrivals[order], order));
    }
    // By numbers, then domain (none first), then arrival: each set of numbers is one run in which
    // the arrivals of one domain follow each other, earliest first.
    std::sort(sorted.begin(), sorted.end(), [](const AppendArrival& a, const AppendArrival& b) {
        if (a.numbers != b.numbers) {
            return a.numbers < b.numbers;
        }
        if (a.domainHead != b.domainHead) {
            return a.domainHead < b.domainHead;
        }
        return a.domainTail != b.domainTail ? a.domainTail < b.domainTail : a.order < b.order;
    });
    std::pmr::vector<bool> keep(arrivals.size(), false, kept.get_allocator());
    for (auto run = sorted.begin(); run != sorted.end();) {
        const auto runEnd =
            std::find_if(run, sorted.end(), [&](const AppendArrival& a) { return a.numbers != run->numbers; });
        const auto earliest = std::min_element(
            run, runEnd, [](const AppendArrival& a, const AppendArrival& b) { return a.order < b.order; });
        if (!earliest->hasDomain()) {
            keep[earliest->order] = true;
        } else {
            for (auto a = run; a != runEnd; ++a) {
                keep[a->order] = a->hasDomain() && (a == run || !a->sameDomain(*std::prev(a)));
            }
        }
        run = runEnd;
    }
    for (std::uint32_t order = 0; order < arrivals.size(); ++order) {
        if (keep[order]) {
            kept.push_back(order);
        }
    }
}

}  // namespace

AddressList readAddressList(std::FILE* in, int keepSorted)
{
    // The arrivals of a list of usual length are gathered on the stack (longer ones spill over to
    // the heap); the list's entries then take one allocation of their exact size.
    constexpr std::size_t usualLength = 64;
    std::array<std::byte, usualLength * (sizeof(NetAddress) + sizeof(AppendArrival) + sizeof(std::uint32_t)) + 256>
        scratch;
    std::pmr::monotonic_buffer_resource scratchMemory(scratch.data(), scratch.size());
    std::pmr::vector<NetAddress> arrivals(&scratchMemory);
    arrivals.reserve(usualLength);
    bool ascending = true;  // each arrival's numbers above those before it
    {
        const StreamLock lock(in);
        std::uint64_t previous = 0;
        for (;;) {
            if (arrivals.size() >= UINT32_MAX) {
                throw std::bad_alloc();  // more entries than the repeat search can number
            }
            NetAddress& arrival = arrivals.emplace_back();
            if (!readEntry(in, arrival)) {
                arrivals.pop_back();
                break;
            }
            const std::uint64_t numbers = addressOrderKey(arrival);
            ascending = ascending && (arrivals.size() == 1 || previous < numbers);
            previous = numbers;
        }
    }

    AddressList list;
    if (ascending) {
        // No repeats, and already where either mode puts them.
        list.entries_.assign(arrivals.begin(), arrivals.end());
        list.checkInvariants();
        return list;
    }

    // Else the repeats are sorted out as the adds one by one would have done.
    std::pmr::vector<std::uint32_t> kept(&scratchMemory);
    kept.reserve(arrivals.size());
    if (keepSorted != 0) {
        keepForSortedMode(arrivals, kept);
    } else {
        keepForAppendMode(arrivals, kept);
    }
    list.entries_.reserve(kept.size());
    for (const std::uint32_t order : kept) {
        list.entries_.push_back(arrivals[order]);
    }
    list.sorted_ = keepSorted != 0 || strictlyAscending(list.entries_);
    // The last add leaves the cursor on the entry that made it a repeat, if any.
    const auto last = static_cast<std::uint32_t>(arrivals.size() - 1);
    if (std::find(kept.begin(), kept.end(), last) == kept.end()) {
        list.cursor_ = list.findEqual(arrivals.back());
    }
    list.checkInvariants();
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
    for (const NetAddress& entry : list.entries_) {
        if (chunk.size() - used < recordSize && !handOver()) {
            return 0;
        }
        chunk[used] = entryMarker;
        std::memcpy(chunk.data() + used + 1, &entry, sizeof entry);
        used += recordSize;
    }
    if (used == chunk.size() && !handOver()) {
        return 0;
    }
    chunk[used++] = endMarker;
    return handOver() ? 1 : 0;
}

}  // namespace zumgrade
