// The window stack: opening, closing and reordering overlapping windows.
//
// Windows lie on a stack over the 80 x 25 screen; the one opened or brought to the front last is
// the current window and receives all output. The library owns every open window; a Window pointer
// that a caller holds stays valid until that window is closed.
#pragma once

#include <cstdint>

#include "screen/window.h"

namespace zumgrade {

// Opens a window over screen rows top to bottom - 1 and columns left to right - 1 and makes it
// current. borderStyle 1 to 4 draws a frame (single, double, double horizontal, double vertical
// lines); any other value means no frame. The title, when it is shorter than the width, is centred
// in the top frame row. shadowKind 1 to 4 (below left, below right, above left, above right) is kept
// only when the shadow fits on the screen. Returns the window, or null with screenError 1 when the
// rectangle is off the screen or makes no window (no rows or columns, or under 2 of them with a
// frame), or 2 when there is no memory for it.
Window* openWindow(std::uint8_t top, std::uint8_t bottom, std::uint8_t left, std::uint8_t right,
                   std::uint8_t fillChar, std::uint32_t textAttr, std::uint8_t borderStyle,
                   std::uint32_t borderAttr, std::uint8_t shadowKind, std::uint32_t shadowAttr,
                   const char* title);

// Opens a window of the given size in the middle of the screen: top (25 - height) / 2, left
// (80 - width) / 2.
Window* openCentredWindow(std::uint8_t height, std::uint8_t width, std::uint8_t fillChar,
                          std::uint32_t textAttr, std::uint8_t borderStyle, std::uint32_t borderAttr,
                          std::uint8_t shadowKind, std::uint8_t shadowAttr, const char* title);

// Closes the current window and repaints what it and its shadow covered from the windows below
// (a space in attribute 7 where none lies). screenError 4 when no window is open.
void closeWindow();

void closeAllWindows();

// The current window, or null while none is open.
Window* currentWindow();

// Puts an open window on top of the stack and paints it there. Returns it, or null with
// screenError 3 when it is not open. The current window is returned as it is, nothing repainted.
Window* bringToFront(Window* window);

// True when the window is on the stack. The pointer is only compared, never followed, so any
// pointer may be asked about.
bool isOpenWindow(const Window* window);

}  // namespace zumgrade
