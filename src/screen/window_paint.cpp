#include "screen/window_paint.h"

#include "platform/video.h"
#include "screen/screen_buffer.h"

namespace zumgrade {

namespace {

struct ShadowShift {
    int rows = 0;
    int columns = 0;
};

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
    const std::size_t f = static_cast<std::size_t>(frameWidth(w));
    const std::size_t rowCells = w.innerWidth + 2 * f;
    return ((row + f) * rowCells + column + f) * 2;
}

std::uint8_t* innerCell(Window& w, int column, int row)
{
    if (column < 0 || column >= w.innerWidth || row < 0 || row >= w.innerHeight) {
        return nullptr;
    }
    const std::size_t offset =
        cellOffset(w, static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row));
    if (offset + 2 > w.cells.size()) {
        return nullptr;
    }
    return &w.cells[offset];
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
        const std::uint8_t* from = innerCell(w, column, row);
        std::uint8_t* to = screenCellAt(screenRow, firstColumn + column);
        if (from != nullptr && to != nullptr) {
            to[0] = from[0];
            to[1] = from[1];
        }
    }
    if (screenCellAt(screenRow, firstColumn) != nullptr) {
        videoShowBuffer(static_cast<std::uint16_t>(screenOffset(screenRow, firstColumn)),
                        static_cast<std::uint16_t>(w.innerWidth * 2));
    }
}

void repaintWindow(Window& w)
{
    const int width = w.right - w.left;
    const int height = w.bottom - w.top;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const std::size_t from = (static_cast<std::size_t>(row) * width + column) * 2;
            std::uint8_t* to = screenCellAt(w.top + row, w.left + column);
            if (to != nullptr && from + 2 <= w.cells.size()) {
                to[0] = w.cells[from];
                to[1] = w.cells[from + 1];
            }
        }
    }
    drawShadow(w);
    videoShowBuffer(0, screenBytes);
}

void drawShadow(const Window& w)
{
    const ShadowShift shift = shadowShift(w.shadowKind);
    if (shift.rows == 0) {
        return;  // no shadow
    }
    for (int row = w.top + shift.rows; row < w.bottom + shift.rows; ++row) {
        for (int column = w.left + shift.columns; column < w.right + shift.columns; ++column) {
            if (windowCovers(w, row, column)) {
                continue;
            }
            if (std::uint8_t* cell = screenCellAt(row, column)) {
                cell[1] = static_cast<std::uint8_t>(w.shadowAttr);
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
    return row >= w.top + shift.rows && row < w.bottom + shift.rows &&
           column >= w.left + shift.columns && column < w.right + shift.columns;
}

}  // namespace zumgrade
