// The video services of the text screen: a logical video buffer of 80 x 25 two-byte cells
// (character, attribute) kept in memory, the request to show part of it, and the cursor.
//
// When standard output is a terminal, showing draws the cells on it and the cursor services move,
// hide and show the terminal cursor. Otherwise nothing of the screen is written anywhere, so the
// program's own output stays clean. All screen output goes through stdout's own stream and is
// flushed at once, so it keeps its order with what the program prints.
#pragma once

#include <cstdint>

namespace zumgrade {

inline constexpr std::uint16_t videoBufferBytes = 4000;

// The cursor shape, four 16-bit values. An attribute of -1 hides the cursor.
struct VideoCursorType {
    std::uint16_t startLine = 0;
    std::uint16_t endLine = 0;
    std::uint16_t width = 0;
    std::int16_t attribute = 0;
};

// Hands out the logical video buffer and its length in bytes. Returns 0, or an error code with
// `buffer` and `length` left as they were. The buffer stays valid until the program ends.
int videoGetBuffer(std::uint8_t*& buffer, std::uint16_t& length);

// Makes bytes [offset, offset + length) of the buffer visible; the part past its end is ignored.
void videoShowBuffer(std::uint16_t offset, std::uint16_t length);

// Moves the cursor to screen row `row`, column `column` (from 0).
void videoSetCursorPosition(std::uint16_t row, std::uint16_t column);

void videoGetCursorType(VideoCursorType& type);
void videoSetCursorType(const VideoCursorType& type);

}  // namespace zumgrade
