// 16-bit values on binary streams: two bytes, low byte first, two's complement.
#pragma once

#include <cstdint>
#include <cstdio>

namespace zumgrade {

std::int16_t readWord(std::FILE* in);                // fewer than two bytes left: see stream_words.cpp
int writeWord(std::int16_t value, std::FILE* out);   // 1 written, 0 on failure

}  // namespace zumgrade
