// Cell arithmetic of a window and the painting of a window onto the screen buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "screen/window.h"

namespace zumgrade {

// Byte offset of inner cell (column, row) in the window's cell buffer; 0 when the cell lies outside
// the inner area.
std::size_t cellOffset(const Window& w, std::uint8_t column, std::uint8_t row);

// Inner cell (column, row) of the window's cell buffer, or null when the cell lies outside the
// inner area. Every write to a cell buffer's inner area goes through here.
Cell* innerCell(Window& w, int column, int row);

// Copies inner row `row` from the cell buffer to the screen buffer and shows just those bytes.
// A row outside the inner area is ignored.
void showRow(Window& w, std::uint8_t row);

// Paints the whole window, frame included, over the screen buffer, draws its shadow and shows the
// whole screen.
void repaintWindow(Window& w);

// Sets the attribute of the screen cells under the window's shadow to the low byte of shadowAttr,
// leaving their characters. The shadow is the window's rectangle moved one row down (kinds 1, 2) or
// up (3, 4) and two columns left (1, 3) or right (2, 4), less what the window itself covers.
void drawShadow(const Window& w);

// True when screen cell (row, column) lies in the window's rectangle, frame included.
bool windowCovers(const Window& w, int row, int column);

// True when screen cell (row, column) lies in the window's shadow area (its moved rectangle).
bool shadowCovers(const Window& w, int row, int column);

}  // namespace zumgrade
