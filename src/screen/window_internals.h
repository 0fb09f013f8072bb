// Steps of the window library that only its own files (and its tests) use.
#pragma once

#include <cstdint>
#include <optional>

#include "screen/window.h"

namespace zumgrade {

// Cell (row, column) of the window's cell buffer, frame included, counted from the window's top
// left corner; null outside the buffer. Rows are right - left cells long.
Cell* frameCell(Window& w, int row, int column);
const Cell* frameCell(const Window& w, int row, int column);

// Fills a new window's cell buffer with its frame, title and fill; a borderStyle outside 1 to 4
// becomes 0.
void fillFrame(Window& w, const char* title);

// The window's cell for screen cell (row, column), or null when the window, frame included, does
// not cover it.
const Cell* cellAt(const Window& w, int row, int column);

// The window's shadow attribute when screen cell (row, column) lies in its shadow area.
std::optional<std::uint8_t> shadowAttrAt(const Window& w, int row, int column);

// Releases a window that has been taken off the stack: its cell buffer and its record.
void freeWindow(Window* w);

}  // namespace zumgrade
