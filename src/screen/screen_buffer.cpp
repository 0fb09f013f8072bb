/*
 * Obtains the video buffer as a span of cells and gives checked access to it. Until initScreen
 * succeeds the span is empty, so screenCellAt returns null for every position and clearScreen
 * writes no cell.
 */
#include "screen/screen_buffer.h"

#include <string>

#include "terminal/video.h"
#include "screen/screen_state.h"

namespace zumgrade {

Outcome initScreen()
{
    Cell* buffer = nullptr;
    std::uint16_t length = 0;
    const int result = videoGetBuffer(buffer, length);
    if (result != 0) {
        return Outcome::failure(result, "the video services gave result code " + std::to_string(result));
    }
    // The length comes in bytes: 4000 make 2000 two-byte cells.
    screenState.buffer = {buffer, length / sizeof(Cell)};
    return Outcome::success();
}

void clearScreen()
{
    for (int row = 0; row < screenRows; ++row) {
        for (int column = 0; column < screenColumns; ++column) {
            if (Cell* cell = screenCellAt(row, column)) {
                *cell = blankCell;
            }
        }
    }
    videoClearDisplay();
    videoShowBuffer(0, screenBytes);
    videoSetCursorPosition(0, 0);
}

Cell* screenCellAt(int row, int column)
{
    if (row < 0 || row >= screenRows || column < 0 || column >= screenColumns) {
        return nullptr;
    }
    const std::size_t index = static_cast<std::size_t>(row) * screenColumns + column;
    // A shorter buffer ends early: with 1000 cells, row 12 column 40 is index 1000 and gives null.
    return index < screenState.buffer.size() ? &screenState.buffer[index] : nullptr;
}

}  // namespace zumgrade
