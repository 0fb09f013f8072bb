// The window record of the text-screen library.
#pragma once

#include <cstdint>
#include <vector>

#include "terminal/video.h"

namespace zumgrade {

// One open window: a rectangle of the 80 x 25 screen with its own copy of its cells, an optional
// frame around an inner area, and an optional shadow. Positions in the inner area are (column, row)
// from 0. The library owns every open window; `next` and `prev` only link the stack.
struct Window {
    // (bottom - top) rows of (right - left) cells, row after row, and one spare row behind them.
    // With a frame, the outer ring of cells holds the frame.
    std::vector<Cell> cells;
    std::int32_t top = 0;     // first screen row covered
    std::int32_t bottom = 0;  // screen row just below the window
    std::int32_t left = 0;    // first screen column covered
    std::int32_t right = 0;   // screen column just right of the window
    std::uint8_t fillChar = ' ';      // fills the inner area when opened or cleared
    std::uint32_t textAttr = 0x07;    // low byte: attribute of text, fill and scrolled-in rows
    std::uint8_t borderStyle = 0;     // 0: no frame; 1 to 4: a frame style
    std::uint32_t borderAttr = 0x07;  // low byte: attribute of the frame and the title
    std::uint8_t shadowKind = 0;      // 0: none; 1 below left; 2 below right; 3 above left; 4 above right
    std::uint32_t shadowAttr = 0x07;  // low byte: attribute given to the screen cells under the shadow
    std::uint8_t cursorCol = 0;       // window cursor, in the inner area
    std::uint8_t cursorRow = 0;
    std::uint8_t innerWidth = 0;   // right - left, less 2 with a frame
    std::uint8_t innerHeight = 0;  // bottom - top, less 2 with a frame
    std::uint8_t opened = 0;       // 1 once opened
    std::int32_t frameSkip = 0;    // frame cells between two inner rows in `cells`: 2 with a frame, else 0
    Window* next = nullptr;  // the window directly above; null for the top-most
    Window* prev = nullptr;  // the window directly below; null for the bottom-most
};

// 1 when the window has a frame, else 0: the inner area starts this many rows and columns in.
inline int frameWidth(const Window& w)
{
    return w.borderStyle != 0 ? 1 : 0;
}

}  // namespace zumgrade
