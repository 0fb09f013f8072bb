// A list of network addresses with one built-in cursor, and its stream form.
//
// Stream form: for each entry a marker byte (1 when written; any non-zero byte when read) and the
// 20-byte address image, then a byte 0. An empty list is the single byte 0.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>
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
// Costs with n entries: First/Next/Current/Count/At are O(1). Contains, and the search of a sorted
// add, are a binary search while the entries stand in strictly ascending order (as every list
// filled in sorted mode does) and a walk otherwise; an add puts the entry in place by moving the
// ones behind it. Reading n entries is O(n) for input in ascending order, O(n log n) otherwise.
class AddressList {
public:
    AddressList() = default;
    AddressList(AddressList&& other) noexcept;
    AddressList& operator=(AddressList&& other) noexcept;
    AddressList(const AddressList&) = delete;
    AddressList& operator=(const AddressList&) = delete;
    ~AddressList() = default;

private:
    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    std::size_t findEqual(const NetAddress& address) const;
    NetAddress* copyCursor(NetAddress& out) const;
    void checkInvariants() const;
    void checkInvariantsAround(std::size_t place) const;

    std::vector<NetAddress> entries_;  // in list order
    std::size_t cursor_ = none;        // none, or the place of an entry
    bool sorted_ = true;               // the entries' numbers strictly ascending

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
    friend std::span<const NetAddress> addressListEntries(const AddressList& list);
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
// Every entry in list order, to read without moving the cursor; valid until the list changes.
std::span<const NetAddress> addressListEntries(const AddressList& list);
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
