/*
 * Turns 16-bit values into two stream bytes and back by shifts, so the result does not depend on
 * the host's byte order.
 */
#include "address/stream_words.h"

namespace zumgrade {

std::int16_t readWord(std::FILE* in)
{
    unsigned char bytes[2];
    if (std::fread(bytes, 1, sizeof bytes, in) != sizeof bytes) {
        return 0;
    }
    // Bytes FE FF combine to 0xFFFE, which is -2.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8));
}

int writeWord(std::int16_t value, std::FILE* out)
{
    const auto bits = static_cast<std::uint16_t>(value);
    const unsigned char bytes[2] = {static_cast<unsigned char>(bits & 0xFFu), static_cast<unsigned char>(bits >> 8)};
    return std::fwrite(bytes, 1, sizeof bytes, out) == sizeof bytes ? 1 : 0;
}

}  // namespace zumgrade
