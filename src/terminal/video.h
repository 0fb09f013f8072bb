// The video services of the text screen: a logical video buffer of 80 x 25 cells (character,
// attribute) kept in memory, the request to show part of it, and the cursor.
//
// When standard output is a terminal that can place the cursor, showing draws on it the cells
// that differ from what it shows already, and the cursor services move, hide and show the
// terminal cursor. Otherwise nothing of the screen is written anywhere, so the program's own output stays clean. All screen output goes
// through stdout's own stream and is flushed at once, so it keeps its order with what the program
// prints. What the program prints itself is not in the copy of the terminal's cells; clearing the
// display starts that copy afresh.
//
// Tests steer and watch these services through platform/video_testing.h.
#pragma once

#include <cstdint>
#include <optional>

namespace zumgrade {

// The size of the text screen. Every module that lays out a screen takes it from here.
inline constexpr int screenColumns = 80;
inline constexpr int screenRows = 25;

// One cell of the screen: a code page 437 character and its attribute (the foreground colour in the
// low four bits, the background in the high four). In memory it is two bytes, character first.
struct Cell {
    std::uint8_t character = 0;
    std::uint8_t attribute = 0;
    bool operator==(const Cell&) const = default;
};
static_assert(sizeof(Cell) == 2);

// A space in attribute 7, light grey on black: the console's normal text, and a blank cell.
inline constexpr Cell blankCell{' ', 0x07};

inline constexpr std::uint16_t videoBufferBytes = screenColumns * screenRows * sizeof(Cell);

// The size of the terminal that the screen is shown on, or none when standard output is not a
// terminal or TERM names none that can clear the screen and place the cursor (unset, "dumb",
// unknown to terminfo). 80 x 25 when the terminal does not tell.
struct TerminalSize {
    int rows = screenRows;
    int columns = screenColumns;
    bool operator==(const TerminalSize&) const = default;
};
std::optional<TerminalSize> videoTerminalSize();

// The cursor shape, four 16-bit values. An attribute of -1 hides the cursor.
struct VideoCursorType {
    std::uint16_t startLine = 0;
    std::uint16_t endLine = 0;
    std::uint16_t width = 0;
    std::int16_t attribute = 0;
};

// Hands out the logical video buffer and its length in bytes. Returns 0, or an error code with
// `buffer` and `length` left as they were. The buffer stays valid until the program ends.
int videoGetBuffer(Cell*& buffer, std::uint16_t& length);

// Makes bytes [offset, offset + length) of the buffer visible; the part past its end is ignored.
void videoShowBuffer(std::uint16_t offset, std::uint16_t length);

// Blanks the whole display in its own default colours (a terminal larger than the screen too).
// The buffer is left as it is; the next show draws on the blank display.
void videoClearDisplay();

// Moves the cursor to screen row `row`, column `column` (from 0).
void videoSetCursorPosition(std::uint16_t row, std::uint16_t column);

void videoGetCursorType(VideoCursorType& type);
void videoSetCursorType(const VideoCursorType& type);

}  // namespace zumgrade
