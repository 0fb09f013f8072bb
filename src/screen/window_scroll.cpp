/*
 * Scrolls by moving cells inside the current window's cell buffer and then repainting the window
 * from it, so the screen buffer is never read back. The public functions only build a region and a
 * direction; scrollRegion checks the region once and does the work for all of them. The window
 * cursor is not moved.
 */
#include "screen/window_scroll.h"

#include "screen/screen_state.h"
#include "screen/window_paint.h"

namespace zumgrade {

namespace {

struct Region {
    int firstRow, lastRow, firstColumn, endColumn;
};

bool fitsInnerArea(const Window& w, const Region& r)
{
    // endColumn may equal firstColumn: no cell changes then, but the window is still repainted.
    return 0 <= r.firstRow && r.firstRow <= r.lastRow && r.lastRow < w.innerHeight &&
           0 <= r.firstColumn && r.firstColumn <= r.endColumn && r.endColumn <= w.innerWidth;
}

void copyRow(Window& w, const Region& r, int from, int to)
{
    for (int column = r.firstColumn; column < r.endColumn; ++column) {
        const Cell* source = innerCell(w, column, from);
        Cell* target = innerCell(w, column, to);
        if (source != nullptr && target != nullptr) {
            *target = *source;
        }
    }
}

void blankRow(Window& w, const Region& r, int row)
{
    for (int column = r.firstColumn; column < r.endColumn; ++column) {
        if (Cell* cell = innerCell(w, column, row)) {
            *cell = {' ', static_cast<std::uint8_t>(w.textAttr)};
        }
    }
}

// Moves the region's rows one row up (direction -1) or down (+1), blanks the row that opens up and
// repaints the window.
void scrollRegion(Region r, int direction)
{
    Window* current = screenState.current;
    if (current == nullptr) {
        screenError = 4;
        return;
    }
    Window& w = *current;
    if (!fitsInnerArea(w, r)) {
        return;
    }
    if (direction < 0) {
        // The copy runs against the direction of movement, so each row is read before it is
        // overwritten. Rows 2 to 4 moving up copy 3 to 2, then 4 to 3, and blank row 4. A region
        // of one row is just blanked.
        for (int row = r.firstRow; row < r.lastRow; ++row) {
            copyRow(w, r, row + 1, row);
        }
        blankRow(w, r, r.lastRow);
    } else {
        // Moving down starts at the bottom for the same reason; from the top, the first row would
        // be copied into every row.
        for (int row = r.lastRow; row > r.firstRow; --row) {
            copyRow(w, r, row - 1, row);
        }
        blankRow(w, r, r.firstRow);
    }
    repaintWindow(w);
}

}  // namespace

void scrollRegionUp(std::int32_t firstRow, std::int32_t lastRow, std::int32_t firstColumn,
                    std::int32_t endColumn)
{
    scrollRegion({firstRow, lastRow, firstColumn, endColumn}, -1);
}

void scrollRegionDown(std::int32_t firstRow, std::int32_t lastRow, std::int32_t firstColumn,
                      std::int32_t endColumn)
{
    scrollRegion({firstRow, lastRow, firstColumn, endColumn}, +1);
}

void scrollDown()
{
    // The window is needed here for its size, before scrollRegion makes its own test. An inner
    // height of 0 gives lastRow -1, which fitsInnerArea turns away.
    Window* w = screenState.current;
    if (w == nullptr) {
        screenError = 4;
        return;
    }
    scrollRegion({0, w->innerHeight - 1, 0, w->innerWidth}, +1);
}

}  // namespace zumgrade
