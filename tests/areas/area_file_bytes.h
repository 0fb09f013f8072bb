// Byte-level helpers for the area tests: expected file contents are built here, from the layouts,
// independently of the code under test.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

#include "address/net_address.h"

namespace zumgrade::test {

using ByteVector = std::vector<std::uint8_t>;

template <typename Image>
ByteVector bytesOf(const Image& image)
{
    const auto bytes = std::bit_cast<std::array<std::uint8_t, sizeof(Image)>>(image);
    return {bytes.begin(), bytes.end()};
}

// An image of the given type filled with reproducible noise.
template <typename Image>
Image noiseImage(unsigned seed)
{
    std::mt19937 random(seed);
    std::array<std::uint8_t, sizeof(Image)> bytes{};
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return std::bit_cast<Image>(bytes);
}

// Writes `text` and, when it fits, a NUL at the start of the field; the bytes behind stay as they are.
template <std::size_t N>
void putText(std::array<std::uint8_t, N>& field, std::string_view text)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (i < text.size()) {
            field[i] = static_cast<std::uint8_t>(text[i]);
        } else {
            field[i] = 0;
            break;
        }
    }
}

// Grows the vector and copies, where a range insert would do: g++ 12 warns falsely about the
// insert (-Wstringop-overflow) once it is inlined at -O2 and above.
inline void append(ByteVector& to, const ByteVector& bytes)
{
    const std::size_t end = to.size();
    to.resize(end + bytes.size());
    std::copy(bytes.begin(), bytes.end(), to.begin() + static_cast<std::ptrdiff_t>(end));
}

// An address list in stream form: marker 1 and the address per entry, then a 0.
inline ByteVector listBytes(const std::vector<NetAddress>& addresses)
{
    ByteVector bytes;
    for (const NetAddress& address : addresses) {
        bytes.push_back(1);
        append(bytes, bytesOf(address));
    }
    bytes.push_back(0);
    return bytes;
}

// One area of the current file: the 396 image bytes, whose link slots (offsets 376, 388 and 392)
// are written as zeros, then the list.
inline ByteVector currentAreaBytes(ByteVector image, const std::vector<NetAddress>& addresses)
{
    image.resize(396);
    for (std::size_t slot : {376u, 388u, 392u}) {
        std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(slot), 4, std::uint8_t{0});
    }
    append(image, listBytes(addresses));
    return image;
}

}  // namespace zumgrade::test
