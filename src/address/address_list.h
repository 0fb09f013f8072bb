// A list of network addresses with one built-in cursor, and its stream form.
//
// Stream form: for each entry a marker byte (1 when written; any non-zero byte when read) and the
// 20-byte address image, then a byte 0. An empty list is the single byte 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "address/net_address.h"

namespace zumgrade {

// Owns its entries. Filled in append mode (stored order kept) or in sorted mode (ascending
// addressCompare order, no two entries with the same four numbers); never two equal entries.
// Movable, not copyable; an empty list is a real object, never an absent one. A moved-from list
// is empty with its cursor none.
//
// The cursor is the entry that the last operation left it on; which operation leaves it where is
// told next to each operation below. The scanning operations move it, so do not call them while
// an iteration over the same list is in progress.
//
// Inside, the entries live in one array of slots, linked in list order; a slot keeps its number
// while the list changes around it, so the cursor and the index can hold slot numbers. A list
// read from a stream takes one allocation for its entries and none per entry. The index from the
// four numbers to the entries is built only when a lookup first needs it (Contains, Add, Remove),
// in one pass: O(n) when the list is in ascending order, O(n log n) otherwise; from then on it is
// kept up to date. Reading, writing, iterating, At, counting and releasing never build it. The
// count of neighbours out of ascending order is kept exact at all times, with or without index.
//
// Costs with n entries: Add in append mode, or in sorted mode while the list is in ascending
// order, is O(log n) whatever the order of the adds (plus the one-time index build); a sorted add
// into a list that appends have left out of order walks the list, O(n). Contains and Remove are
// O(log n), At walks from the nearer end, First/Next/Current/Count are O(1). Reading n entries is
// O(n) for input already in ascending order and O(n log n) otherwise.
class AddressList {
public:
    AddressList() = default;
    AddressList(AddressList&& other) noexcept { swap(other); }
    AddressList& operator=(AddressList&& other) noexcept
    {
        AddressList taken(std::move(other));
        swap(taken);
        return *this;
    }
    AddressList(const AddressList&) = delete;
    AddressList& operator=(const AddressList&) = delete;
    ~AddressList() = default;

private:
    using Slot = std::uint32_t;  // a place in slots_
    static constexpr Slot none = UINT32_MAX;
    using Key = std::uint64_t;  // the four numbers, ordered as addressCompare orders them
    using DomainKey = std::array<char, 12>;  // the domain text, zero-padded

    struct Entry {
        NetAddress address;
        Slot previous;  // in list order, none for the first entry
        Slot next;      // in list order, none for the last entry; for a free slot, the next free one
    };

    // The entries that share one set of four numbers. Mostly there is one; there are more only
    // when appends brought in the same numbers with further domains, all of them distinct and
    // non-empty (an entry without a domain would equal each of them).
    struct Group {
        Slot first;                       // the earliest of them in list order
        std::map<DomainKey, Slot> others;  // the rest, by domain
    };
    using Index = std::map<Key, Group>;

    const NetAddress& at(Slot slot) const { return slots_[slot].address; }
    void buildIndex() noexcept;
    Slot matchIn(const Group& group, const NetAddress& address) const;
    Slot findEqual(const NetAddress& address) const;
    Slot takeSlot(const NetAddress& address);
    void releaseSlot(Slot slot) noexcept;
    void link(Slot slot, Slot before) noexcept;
    void insertBefore(Slot before, const NetAddress& address, Index::iterator group, bool groupExists,
                      bool firstOfGroup);
    void linkInSlotOrder(std::size_t descents) noexcept;
    void erase(Slot slot);
    void countOrderAround(Slot slot, int sign);
    NetAddress* copyCursor(NetAddress& out) const;
    void swap(AddressList& other) noexcept;

    std::vector<Entry> slots_;        // the entries and the free slots, in no particular order
    Slot head_ = none;                // the first entry in list order
    Slot tail_ = none;                // the last
    Slot free_ = none;                // the first free slot
    std::size_t count_ = 0;           // entries in the list
    std::optional<Index> index_;      // every entry, found by its numbers; none until a lookup
    Slot cursor_ = none;              // none, or an entry
    std::size_t descents_ = 0;        // neighbours not in strictly ascending order; 0: sorted

    friend void freeAddressList(AddressList& list);
    friend NetAddress* addressListFirst(AddressList& list, NetAddress& out);
    friend NetAddress* addressListNext(AddressList& list, NetAddress& out);
    friend NetAddress* addressListCurrent(const AddressList& list, NetAddress& out);
    friend int addressListContains(AddressList& list, const NetAddress& address);
    friend int addressListCount(const AddressList& list);
    friend NetAddress* addressListAt(AddressList& list, int n, NetAddress& out);
    friend int addressListAdd(AddressList& list, const NetAddress& address, int keepSorted);
    friend int addressListRemove(AddressList& list, const NetAddress& address);
    friend AddressList readAddressList(std::FILE* in, int keepSorted);
    friend int writeAddressList(AddressList& list, std::FILE* out);
};

AddressList newAddressList();               // cursor none
void freeAddressList(AddressList& list);    // releases every entry; the list is empty, cursor none

// Iteration copies an entry into `out` and returns &out, or nullptr at the end / when empty.
// First puts the cursor on the first entry; Next moves it one on and leaves it none past the last
// entry, where it stays until the next First; Current does not move it.
NetAddress* addressListFirst(AddressList& list, NetAddress& out);
NetAddress* addressListNext(AddressList& list, NetAddress& out);
NetAddress* addressListCurrent(const AddressList& list, NetAddress& out);

// 1 when an entry equals `address` under addressEqual; the cursor goes to the first such entry in
// list order, or none.
int addressListContains(AddressList& list, const NetAddress& address);
int addressListCount(const AddressList& list);  // the cursor does not move
// Entry n counted from 0, the cursor on it; nullptr and cursor none when n < 0 or n >= count.
NetAddress* addressListAt(AddressList& list, int n, NetAddress& out);
// 1 added, 0 not: refused when an equal entry is present (the cursor then goes to it) and, with
// keepSorted non-zero, when an entry with the same four numbers stands where the address would
// go. Append mode puts it last; sorted mode in front of the first entry that does not sort below
// it. The cursor is none after everything but the first refusal. 0 too when memory runs out.
int addressListAdd(AddressList& list, const NetAddress& address, int keepSorted);
// Removes the first entry equal to `address`: 1, the cursor on the entry before it, or on the new
// first entry when the first was removed. 0 and cursor none when none is equal.
int addressListRemove(AddressList& list, const NetAddress& address);

// Reads a list in stream form up to its end marker; the result is that of adding each entry with
// addressListAdd in the given mode, repeats dropped, the cursor where the last add left it.
// A stream that ends early (before the end marker or inside an entry) ends the list there: every
// whole entry read is kept, a cut-off one is dropped, and the stream's end-of-file indicator (or
// error indicator) is left set, which is how a caller can tell a damaged list.
AddressList readAddressList(std::FILE* in, int keepSorted);
// Writes the list in stream form. Returns 1 when every byte was handed to the stream, else 0.
// The cursor is none afterwards.
int writeAddressList(AddressList& list, std::FILE* out);

}  // namespace zumgrade
