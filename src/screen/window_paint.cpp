/*
 * Turns a window's cell buffer into screen content: index arithmetic finds a cell in the buffer,
 * and the painting functions copy cells into the shared screen buffer and then have the video
 * layer show it. Inner coordinates leave the frame out while frame coordinates start at the
 * window's corner, but both index the same row-by-row buffer. Painting takes no notice of the
 * stacking order, so a window painted here covers whatever lies above it.
 */
#include "screen/window_paint.h"

#include <utility>

#include "terminal/video.h"
#include "screen/screen_buffer.h"
#include "screen/window_internals.h"

namespace zumgrade {

namespace {

struct ShadowShift {
    int rows = 0;
    int columns = 0;
};

// Kinds 1 to 4 each move the shadow by one row, so callers can read rows == 0 as no shadow.
ShadowShift shadowShift(std::uint8_t kind)
{
    switch (kind) {
    case 1: return {1, -2};
    case 2: return {1, 2};
    case 3: return {-1, -2};
    case 4: return {-1, 2};
    default: return {};
    }
}

}  // namespace

std::size_t cellOffset(const Window& w, std::uint8_t column, std::uint8_t row)
{
    if (column >= w.innerWidth || row >= w.innerHeight) {
        return 0;
    }
    // With innerWidth 10 and a frame width of 1 a row is 12 cells long, so inner cell (0, 0) is
    // cell 1 * 12 + 0 + 1 = 13.
    const std::size_t f = static_cast<std::size_t>(frameWidth(w));
    const std::size_t rowCells = w.innerWidth + 2 * f;
    return ((row + f) * rowCells + column + f) * sizeof(Cell);
}

Cell* innerCell(Window& w, int column, int row)
{
    // cellOffset answers 0 for a cell outside the inner area, which is also a real position in the
    // buffer, so the bounds are tested here first. This also keeps the casts below from wrapping.
    if (column < 0 || column >= w.innerWidth || row < 0 || row >= w.innerHeight) {
        return nullptr;
    }
    const std::size_t index =
        cellOffset(w, static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row)) / sizeof(Cell);
    return index < w.cells.size() ? &w.cells[index] : nullptr;
}

const Cell* frameCell(const Window& w, int row, int column)
{
    // A column past the right edge would land in the next row, so it is tested by itself; rows are
    // bounded above by the buffer's size alone.
    if (row < 0 || column < 0 || column >= w.right - w.left) {
        return nullptr;
    }
    const std::size_t index = static_cast<std::size_t>(row) * (w.right - w.left) + column;
    return index < w.cells.size() ? &w.cells[index] : nullptr;
}

Cell* frameCell(Window& w, int row, int column)
{
    return const_cast<Cell*>(frameCell(std::as_const(w), row, column));
}

void showRow(Window& w, std::uint8_t row)
{
    if (row >= w.innerHeight || w.innerWidth == 0) {
        return;
    }
    const int f = frameWidth(w);
    const int screenRow = w.top + row + f;
    const int firstColumn = w.left + f;
    for (int column = 0; column < w.innerWidth; ++column) {
        const Cell* from = innerCell(w, column, row);
        Cell* to = screenCellAt(screenRow, firstColumn + column);
        if (from != nullptr && to != nullptr) {
            *to = *from;
        }
    }
    if (screenCellAt(screenRow, firstColumn) != nullptr) {
        videoShowBuffer(static_cast<std::uint16_t>(screenOffset(screenRow, firstColumn)),
                        static_cast<std::uint16_t>(w.innerWidth * sizeof(Cell)));
    }
}

void repaintWindow(Window& w)
{
    const int width = w.right - w.left;
    const int height = w.bottom - w.top;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const Cell* from = frameCell(w, row, column);
            Cell* to = screenCellAt(w.top + row, w.left + column);
            if (from != nullptr && to != nullptr) {
                *to = *from;
            }
        }
    }
    // The shadow comes after the cells because it recolours what is already in the screen buffer.
    drawShadow(w);
    videoShowBuffer(0, screenBytes);
}

void drawShadow(const Window& w)
{
    const ShadowShift shift = shadowShift(w.shadowKind);
    if (shift.rows == 0) {
        return;  // no shadow
    }
    // A window with top 5, bottom 10, left 10, right 30 and kind 2 has its moved rectangle in rows
    // 6 to 10, columns 12 to 31. Less the window, that leaves row 10 and columns 30 and 31 of rows
    // 6 to 9.
    for (int row = w.top + shift.rows; row < w.bottom + shift.rows; ++row) {
        for (int column = w.left + shift.columns; column < w.right + shift.columns; ++column) {
            if (windowCovers(w, row, column)) {
                continue;
            }
            if (Cell* cell = screenCellAt(row, column)) {
                cell->attribute = static_cast<std::uint8_t>(w.shadowAttr);
            }
        }
    }
}

bool windowCovers(const Window& w, int row, int column)
{
    return row >= w.top && row < w.bottom && column >= w.left && column < w.right;
}

bool shadowCovers(const Window& w, int row, int column)
{
    const ShadowShift shift = shadowShift(w.shadowKind);
    if (shift.rows == 0) {
        return false;  // no shadow
    }
    // The area still includes cells the window itself covers; closeWindow therefore looks for the
    // window's own cell first.
    return row >= w.top + shift.rows && row < w.bottom + shift.rows &&
           column >= w.left + shift.columns && column < w.right + shift.columns;
}

}  // namespace zumgrade
