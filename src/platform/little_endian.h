// Little-endian field types for file images.
//
// A record image is a struct built only from these types and from byte arrays. Every member has
// alignment 1, so such a struct has no padding and its bytes are exactly the file's bytes on any
// host; reading or writing a record is one fread/fwrite of the struct. Each image declares its size
// and field offsets with static_assert next to its definition.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace zumgrade {

// An integer of type T stored as sizeof(T) bytes, least significant byte first.
template <typename T>
struct LittleEndian {
    static_assert(std::is_integral_v<T>);
    using Unsigned = std::make_unsigned_t<T>;

    std::array<std::uint8_t, sizeof(T)> bytes{};

    constexpr T value() const
    {
        Unsigned u = 0;
        for (std::size_t i = sizeof(T); i-- > 0;) {
            u = static_cast<Unsigned>((u << 8) | bytes[i]);
        }
        return static_cast<T>(u);
    }

    constexpr void set(T v)
    {
        auto u = static_cast<Unsigned>(v);
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            bytes[i] = static_cast<std::uint8_t>(u & 0xFFu);
            u = static_cast<Unsigned>(u >> 8);
        }
    }

    constexpr operator T() const { return value(); }
    constexpr LittleEndian& operator=(T v)
    {
        set(v);
        return *this;
    }
};

using le16 = LittleEndian<std::int16_t>;
using ule16 = LittleEndian<std::uint16_t>;
using le32 = LittleEndian<std::int32_t>;
using ule32 = LittleEndian<std::uint32_t>;

// A fixed-width field of N bytes carried as it stands: a text with its NUL and whatever follows
// it, or a block that this program does not interpret.
template <std::size_t N>
using Bytes = std::array<std::uint8_t, N>;

// A 4-byte slot where the file format once stored a memory pointer. Its content means nothing;
// writers store zeros and readers ignore it.
using LinkSlot = Bytes<4>;

static_assert(sizeof(le16) == 2 && alignof(le16) == 1);
static_assert(sizeof(le32) == 4 && alignof(le32) == 1);
static_assert(sizeof(Bytes<7>) == 7 && alignof(Bytes<7>) == 1);

}  // namespace zumgrade
