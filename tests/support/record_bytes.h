// Record images as bytes and address lists in their stream form, for building the bytes a file
// must hold without the code under test. The record types are laid out byte for byte as the
// files are (their layouts are checked where they are defined), so a record's image is its bytes.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "address/net_address.h"

namespace zumgrade::test {

using ByteVector = std::vector<std::uint8_t>;

template <typename Record>
using ImageOf = std::array<std::uint8_t, sizeof(Record)>;

template <typename Record>
ImageOf<Record> imageOf(const Record& record)
{
    return std::bit_cast<ImageOf<Record>>(record);
}

template <typename Record>
Record recordFrom(const ImageOf<Record>& image)
{
    return std::bit_cast<Record>(image);
}

// A record whose byte at each offset is `first` plus the offset (modulo 256), so that a byte
// moved or lost shows.
template <typename Record>
Record patternedRecord(std::uint8_t first)
{
    ImageOf<Record> image{};
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(first + i);
    }
    return recordFrom<Record>(image);
}

template <typename Record>
ByteVector bytesOf(const Record& record)
{
    const ImageOf<Record> image = imageOf(record);
    return {image.begin(), image.end()};
}

// Grows the vector and copies, where a range insert would do: g++ 12 warns falsely about the
// insert (-Wstringop-overflow) once it is inlined at -O2 and above.
inline void appendBytes(ByteVector& to, std::span<const std::uint8_t> bytes)
{
    const std::size_t end = to.size();
    to.resize(end + bytes.size());
    std::copy(bytes.begin(), bytes.end(), to.begin() + static_cast<std::ptrdiff_t>(end));
}

template <typename Record>
void appendImage(ByteVector& to, const Record& record)
{
    appendBytes(to, imageOf(record));
}

// One entry of an address list as a reader meets it: the marker, then the address's image.
inline void appendAddressEntry(ByteVector& to, std::uint8_t marker, const NetAddress& address)
{
    const std::uint8_t markerByte[] = {marker};
    appendBytes(to, markerByte);
    appendImage(to, address);
}

// An address list in stream form: marker 1 and the address per entry, then a 0.
inline ByteVector addressListBytes(const std::vector<NetAddress>& addresses)
{
    ByteVector bytes;
    for (const NetAddress& address : addresses) {
        appendAddressEntry(bytes, 1, address);
    }
    const std::uint8_t end[] = {0};
    appendBytes(bytes, end);
    return bytes;
}

}  // namespace zumgrade::test
