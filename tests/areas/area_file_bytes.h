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
#include "support/record_bytes.h"

namespace zumgrade::test {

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

// One area of the current file: the 396 image bytes, whose link slots (offsets 376, 388 and 392)
// are written as zeros, then the list.
inline ByteVector currentAreaBytes(ByteVector image, const std::vector<NetAddress>& addresses)
{
    image.resize(396);
    for (std::size_t slot : {376u, 388u, 392u}) {
        std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(slot), 4, std::uint8_t{0});
    }
    appendBytes(image, addressListBytes(addresses));
    return image;
}

}  // namespace zumgrade::test
