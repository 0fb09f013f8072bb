/*
 * Writes text into the top-most window and keeps its stored cursor and the hardware cursor
 * together. reportError formats and passes on to writeAtCursor, which calls putText with the
 * window's own cursor; putText stores cells, shows the rows it touched, scrolls when needed and
 * ends in placeCursor. All of them find the window through screenState.current.
 */
#include "screen/text_output.h"

#include <cstdarg>
#include <cstdio>

#include "terminal/video.h"
#include "screen/screen_state.h"
#include "screen/window_paint.h"

namespace zumgrade {

int reportError(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);  // cuts a longer text; always terminated
    va_end(args);
    return writeAtCursor(text);
}

int writeAtCursor(const char* text)
{
    Window* w = screenState.current;
    if (w == nullptr) {
        screenError = 4;
        return 0;
    }
    return putText(text, w->cursorCol, w->cursorRow, w->textAttr);
}

int putText(const char* text, std::uint8_t& column, std::uint8_t& row, std::uint32_t attribute)
{
    Window* current = screenState.current;
    if (current == nullptr) {
        screenError = 4;
        return 0;
    }
    Window& w = *current;
    // Must come before the clamping below, where a height of 0 would make the last row 255.
    if (w.innerWidth == 0 || w.innerHeight == 0) {
        return 1;  // an inner area without cells takes no text
    }
    const auto attr = static_cast<std::uint8_t>(attribute);
    // col may equal innerWidth, meaning that the row is full and the wrap is still due. In a
    // 10-column window ten characters leave col at 10, and the eleventh moves on first; a line
    // feed there advances one row, not two.
    std::uint8_t col = column > w.innerWidth ? w.innerWidth : column;
    std::uint8_t r = row >= w.innerHeight ? static_cast<std::uint8_t>(w.innerHeight - 1) : row;

    const auto lineFeed = [&] {
        // Shown before r changes, since the final showRow covers just the row the text ends on.
        showRow(w, r);
        col = 0;
        if (r + 1 == w.innerHeight) {
            scrollUp();
        } else {
            ++r;
        }
    };

    for (const char* p = text == nullptr ? "" : text; *p != '\0'; ++p) {
        const auto byte = static_cast<std::uint8_t>(*p);
        if (byte == '\n') {
            lineFeed();
        } else if (byte == '\b') {
            // Erases nothing. From a full row it steps back onto the last cell, which the next
            // character overwrites.
            if (col > 0) {
                --col;
            }
        } else if (byte == '\r') {
            col = 0;
        } else {
            if (col == w.innerWidth) {
                lineFeed();
            }
            if (Cell* cell = innerCell(w, col, r)) {
                *cell = {byte, attr};
            }
            ++col;
        }
    }

    column = col;
    row = r;
    showRow(w, r);
    // Moves the window's cursor too, even when the caller passed a position of its own.
    return placeCursor(col, r);
}

int placeCursor(std::uint8_t column, std::uint8_t row)
{
    // 80 and 25 themselves are allowed, because the cursor rests one past the last cell after a
    // full 80-column row. The window's own size is not tested.
    if (column > 80 || row > 25) {
        screenError = 1;
        return 0;
    }
    Window* w = screenState.current;
    if (w == nullptr) {
        screenError = 4;
        return 0;
    }
    w->cursorCol = column;
    w->cursorRow = row;
    const int f = frameWidth(*w);
    // With top 5, a frame and inner row 2, the screen row is 5 + 2 + 1 = 8.
    videoSetCursorPosition(static_cast<std::uint16_t>(w->top + row + f),
                           static_cast<std::uint16_t>(w->left + column + f));
    return 1;
}

void scrollUp()
{
    Window* current = screenState.current;
    if (current == nullptr) {
        screenError = 4;
        return;
    }
    Window& w = *current;
    // Goes from the top down so that each row is read before it is overwritten; the other way
    // round, the last row would be copied into all of them.
    for (int row = 0; row + 1 < w.innerHeight; ++row) {
        for (int column = 0; column < w.innerWidth; ++column) {
            Cell* to = innerCell(w, column, row);
            const Cell* from = innerCell(w, column, row + 1);
            if (to != nullptr && from != nullptr) {
                *to = *from;
            }
        }
    }
    for (int column = 0; column < w.innerWidth; ++column) {
        if (Cell* cell = innerCell(w, column, w.innerHeight - 1)) {
            *cell = {' ', static_cast<std::uint8_t>(w.textAttr)};
        }
    }
    repaintWindow(w);
}

}  // namespace zumgrade
