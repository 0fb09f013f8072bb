// Writing into windows at given positions, into their frames, and their attributes.
//
// Operations without a window argument work on the current window; while none is open they
// change nothing, set screenError to 4 and return 0 or null.
#pragma once

#include <cstdint>

#include "screen/window.h"

namespace zumgrade {

// Stores the text from inner cell (column, row) on, in `attribute`, into the window and straight
// into the screen buffer (even where other windows lie above), and shows just those bytes. Every
// byte is a character; the text stops at the end of the row, nothing wraps. The window cursor ends
// after the text; the hardware cursor stays. Returns 1; 0 with screenError 1 when the row lies
// outside the inner area (nothing is written then).
int writeAt(std::uint8_t column, std::uint8_t row, std::uint8_t attribute, const char* text);

// writeAt into an open window without changing the stacking. 0 with screenError 3 when the window
// is not open.
int writeAtIn(Window* window, std::uint8_t column, std::uint8_t row, std::uint8_t attribute,
              const char* text);

// writeAt, centred on the cursor row, in the text attribute. A text wider than the inner area is
// not written: 0 with screenError 1.
int writeCentred(const char* text);

// Formats the text as printf does (at most 255 bytes are kept; a longer text is cut) and writes it
// from inner cell (column, row) on, with line feeds, wrapping and scrolling as putText does. 0 with
// screenError 1 when the row lies outside the inner area.
int printAt(std::uint8_t column, std::uint8_t row, std::uint32_t attribute, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Writes the text into the top frame row (edge 1) or the bottom one (any other edge) from the
// given column of that row on (column 0 is the corner), and repaints the window. Nothing happens
// without a frame or when the text would run past the frame row.
void writeInFrame(const char* text, std::uint8_t edge, std::uint8_t column, std::uint8_t attribute);

// Set the attribute or the fill character for what is written, filled or scrolled in from now on.
Window* setTextAttr(std::uint32_t attribute);
Window* setFillChar(std::uint8_t character);

// Fills the inner area with the fill character in the text attribute, repaints the window and
// places the cursor at inner cell (0, 0). Returns placeCursor's result.
int clearWindow();

}  // namespace zumgrade
