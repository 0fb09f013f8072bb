// A list of network addresses with one built-in cursor, and its stream form.
//
// Stream form: for each entry a marker byte (1 when written; any non-zero byte when read) and the
// 20-byte address image, then a byte 0. An empty list is the single byte 0.
#pragma once

#include <cstdio>
#include <memory>

#include "address/net_address.h"

namespace zumgrade {

// Owns its entries. Filled in append mode (stored order kept) or in sorted mode (ascending
// addressCompare order, no two entries with the same four numbers); never two equal entries.
// Movable, not copyable; an empty list is a real object, never an absent one.
class AddressList {
public:
    AddressList() = default;
    AddressList(AddressList&&) noexcept = default;
    AddressList& operator=(AddressList&&) noexcept = default;
    AddressList(const AddressList&) = delete;
    AddressList& operator=(const AddressList&) = delete;
    ~AddressList() = default;

private:
    // Entries in list order, the cursor and the index behind the fast adds are added here by the
    // implementation of the operations below, which are its friends.
};

AddressList newAddressList();
void freeAddressList(AddressList& list);  // releases every entry; the list is empty afterwards

// Iteration copies an entry into `out` and returns &out, or nullptr at the end / when empty.
NetAddress* addressListFirst(AddressList& list, NetAddress& out);
NetAddress* addressListNext(AddressList& list, NetAddress& out);
NetAddress* addressListCurrent(const AddressList& list, NetAddress& out);

int addressListContains(AddressList& list, const NetAddress& address);  // moves the cursor
int addressListCount(const AddressList& list);
NetAddress* addressListAt(AddressList& list, int n, NetAddress& out);
int addressListAdd(AddressList& list, const NetAddress& address, int keepSorted);  // 1 added, 0 not
int addressListRemove(AddressList& list, const NetAddress& address);

// Reads a list in stream form up to its end marker, adding each entry with addressListAdd.
AddressList readAddressList(std::FILE* in, int keepSorted);
// Writes the list in stream form. Returns 1 when every byte was handed to the stream, else 0.
int writeAddressList(AddressList& list, std::FILE* out);

}  // namespace zumgrade
