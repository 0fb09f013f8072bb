// The network address of every data file: zone:net/node.point@domain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/little_endian.h"

namespace zumgrade {

// The 20-byte address image, exactly as the data files hold it. A number of -1 is a wildcard;
// the bytes of `domain` behind its NUL carry no meaning but travel with the record.
struct NetAddress {
    le16 zone;
    le16 net;
    le16 node;
    le16 point;        // 0: the node itself, not a point
    Bytes<12> domain;  // NUL-terminated; empty: no domain
};
static_assert(sizeof(NetAddress) == 20);
static_assert(offsetof(NetAddress, zone) == 0);
static_assert(offsetof(NetAddress, net) == 2);
static_assert(offsetof(NetAddress, node) == 4);
static_assert(offsetof(NetAddress, point) == 6);
static_assert(offsetof(NetAddress, domain) == 8);

// Builds an address from its numbers and a domain of at most 11 characters (longer is cut).
NetAddress makeAddress(std::int16_t zone, std::int16_t net, std::int16_t node, std::int16_t point,
                       std::string_view domain = {});

// The domain as text: its bytes up to the NUL, or all 12 when a damaged image has no NUL.
std::string_view domainText(const NetAddress& address);

// 1 when the four numbers are equal and the domains are equal or either is empty, else 0.
// Domains are compared byte by byte, so case counts.
int addressEqual(const NetAddress& a, const NetAddress& b);

// Orders by zone, net, node, point as signed numbers; the domain takes no part. The result is the
// difference of the first numbers that differ, 0 when all four are equal.
int addressCompare(const NetAddress& a, const NetAddress& b);

// The four numbers as one key whose unsigned order is addressCompare's order: zone, net, node and
// point, each taken as its signed value shifted by 32768 into 0..65535. Equal numbers give equal
// keys whatever the domains. Lists sort and search by it instead of comparing field by field.
inline std::uint64_t addressOrderKey(const NetAddress& address)
{
    // Flipping the sign bit of the high byte shifts a signed 16-bit value by 32768.
    const auto part = [](const le16& number) {
        return std::uint64_t{number.bytes[1] ^ 0x80u} << 8 | number.bytes[0];
    };
    return part(address.zone) << 48 | part(address.net) << 32 | part(address.node) << 16 | part(address.point);
}

}  // namespace zumgrade
