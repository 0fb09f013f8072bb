// 16-bit values on binary streams: two bytes, low byte first, two's complement.
#pragma once

#include <cstdint>
#include <cstdio>

namespace zumgrade {

// Yields 0 when fewer than two bytes are left (a lone last byte is consumed); the stream's
// end-of-file indicator then tells the caller that the value was cut short.
std::int16_t readWord(std::FILE* in);
int writeWord(std::int16_t value, std::FILE* out);  // 1 written, 0 on failure

}  // namespace zumgrade
