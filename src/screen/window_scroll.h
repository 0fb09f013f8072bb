// Scrolling the current window, or a rectangular region of its inner area, by one row.
//
// The blank row that comes in is made of spaces in the window's text attribute, and the window is
// repainted. While no window is open nothing changes and screenError becomes 4.
#pragma once

#include <cstdint>

namespace zumgrade {

// The region is inner rows firstRow to lastRow (both included) and inner columns firstColumn up to
// endColumn (not included). A region that is empty of rows or lies outside the inner area is
// ignored (screenError unchanged).
void scrollRegionUp(std::int32_t firstRow, std::int32_t lastRow, std::int32_t firstColumn,
                    std::int32_t endColumn);
void scrollRegionDown(std::int32_t firstRow, std::int32_t lastRow, std::int32_t firstColumn,
                      std::int32_t endColumn);

// Moves all inner rows down by one and blanks the first; the mirror of scrollUp.
void scrollDown();

}  // namespace zumgrade
