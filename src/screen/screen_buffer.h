// The screen buffer: 80 x 25 cells (character, then attribute), row after row, written directly and
// then shown through the video services.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/outcome.h"
#include "terminal/video.h"

namespace zumgrade {

inline constexpr int screenBytes = videoBufferBytes;

// Obtains the screen buffer; must come before any other operation of the library. When the buffer
// cannot be had, nothing is shown or changed and the failure's errorNumber() is the video
// services' result code; the program then tells that code and ends (zumgrade's main does).
Outcome initScreen();

// Blanks the whole screen to spaces in attribute 7, shows it and puts the cursor in the top left
// corner. On a terminal the whole terminal is blanked, also beyond 80 x 25. Open windows are left
// as they are.
void clearScreen();

// Byte offset of screen cell (row, column): (row * 80 + column) * 2.
constexpr std::size_t screenOffset(int row, int column)
{
    return static_cast<std::size_t>(row * screenColumns + column) * sizeof(Cell);
}

// Screen cell (row, column), or null when the cell lies off the screen or past the end of the
// buffer that the system reported. Every write to the screen goes through here.
Cell* screenCellAt(int row, int column);

}  // namespace zumgrade
