// The text form of an address: zone:net/node.point@domain, with "*" for any net, node or point.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "address/net_address.h"

namespace zumgrade {

constexpr std::size_t maxAddressTextLength = 127;  // longer texts are refused
constexpr std::size_t maxAddressNumberDigits = 19; // per zone, net or point field; more are refused

// Room for the text of any address image and its NUL: four numbers of six characters, the
// separators and a domain of 12 bytes (11 and a NUL, or 12 in a damaged image).
constexpr std::size_t addressTextSize = 41;

// Reads an address in text form. Upper-case letters count as lower-case; each number keeps the
// low 16 bits of its decimal value; a wildcard is -1 in every field it covers; the node field and
// the domain end after 10 letters or digits; whatever follows a complete address is ignored.
// Returns &out, or nullptr when the zone is not followed by ":", the net not by "/", or the
// limits above are broken; `out` is then unchanged. The bytes of out's domain behind the new NUL
// are left as they were.
NetAddress* parseAddress(std::string_view text, NetAddress& out);

// Writes the text of `address` ("%d:%d/%d", then ".%d" when the point is not 0, then "@" and the
// domain when it is not empty and withDomain is not 0) with its NUL into buffer[0, size).
// Returns buffer, or nullptr when it does not fit; the buffer then holds the empty text
// (if size > 0). addressTextSize bytes always suffice.
char* formatAddress(char* buffer, std::size_t size, const NetAddress& address, int withDomain);
std::string formatAddress(const NetAddress& address, int withDomain);

}  // namespace zumgrade
