/*
 * Builds address images and compares them; addressEqual asks addressCompare first, so the two
 * agree on the four numbers.
 */
#include "address/net_address.h"

#include <algorithm>
#include <cstring>

namespace zumgrade {

NetAddress makeAddress(std::int16_t zone, std::int16_t net, std::int16_t node, std::int16_t point,
                       std::string_view domain)
{
    // Zeroed first, so the copied domain already has its NUL and the bytes behind it are 0.
    NetAddress address{};
    address.zone = zone;
    address.net = net;
    address.node = node;
    address.point = point;
    const std::size_t length = std::min(domain.size(), address.domain.size() - 1);
    std::copy_n(domain.begin(), length, address.domain.begin());
    return address;
}

std::string_view domainText(const NetAddress& address)
{
    const auto* text = reinterpret_cast<const char*>(address.domain.data());
    // The search is bounded by the field's size, so an image without a NUL is not read past its
    // end.
    const void* nul = std::memchr(text, '\0', address.domain.size());
    const std::size_t length =
        nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : address.domain.size();
    return {text, length};
}

int addressEqual(const NetAddress& a, const NetAddress& b)
{
    if (addressCompare(a, b) != 0) {
        return 0;
    }
    const std::string_view domainA = domainText(a);
    const std::string_view domainB = domainText(b);
    // Equality is not transitive: 1:2/3@a and 1:2/3@b both equal 1:2/3 but not each other.
    return domainA == domainB || domainA.empty() || domainB.empty() ? 1 : 0;
}

int addressCompare(const NetAddress& a, const NetAddress& b)
{
    for (auto field : {&NetAddress::zone, &NetAddress::net, &NetAddress::node, &NetAddress::point}) {
        // Taken as int, the difference cannot overflow: 32767 - (-32768) gives 65535.
        const int difference = int{(a.*field).value()} - int{(b.*field).value()};
        if (difference != 0) {
            return difference;
        }
    }
    return 0;
}

}  // namespace zumgrade
