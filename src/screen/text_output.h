// Text output into the current window: formatted messages, text with line feeds, wrapping and
// scrolling, and the cursor.
//
// Every operation here works on the current window. While no window is open they change nothing,
// set screenError to 4 and return 0.
#pragma once

#include <cstdint>

namespace zumgrade {

// Formats the text as printf does (at most 1023 bytes are kept; a longer text is cut) and writes it
// at the current window's cursor. Returns 1, or 0 with screenError 4 when no window is open.
int reportError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes the text at the current window's cursor in its text attribute; the cursor moves on.
int writeAtCursor(const char* text);

// Writes the text into the current window's inner area from (column, row) on, in the low byte of
// `attribute`, and leaves the position after the text in `column` and `row`. Line feed goes to the
// start of the next row (scrolling on the last row), carriage return to the start of the row,
// backspace one column back within the row; every other byte is stored as a character. A full row
// moves on to the next only when the next character comes. Each row left and the row ended on are
// shown, and the hardware cursor is placed after the text. A starting column beyond the row counts
// as the end of the row, a starting row below the inner area as its last row. Returns 1, or 0
// with screenError 4 when no window is open.
int putText(const char* text, std::uint8_t& column, std::uint8_t& row, std::uint32_t attribute);

// Moves the current window's cursor and the hardware cursor to inner cell (column, row). Column 80
// and row 25 are the limits; beyond them the result is 0 with screenError 1 and nothing changes.
// Returns 1, or 0 with screenError 4 when no window is open.
int placeCursor(std::uint8_t column, std::uint8_t row);

// Moves the current window's inner rows up by one, blanks the last inner row to spaces in the
// text attribute and repaints the window. screenError 4 when no window is open.
void scrollUp();

}  // namespace zumgrade
