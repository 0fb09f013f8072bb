/*
 * Writes text and attributes into the current window. Direct writes go to the window's cell buffer
 * and the screen buffer together, so the text appears at once and also survives later repaints;
 * frame text and clearing change the cell buffer alone and then repaint. Formatted output is
 * handed to putText. Each function first fetches the current window, and the one that takes a
 * window argument makes that window current for the length of the call.
 */
#include "screen/window_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "terminal/video.h"
#include "screen/screen_buffer.h"
#include "screen/screen_state.h"
#include "screen/text_output.h"
#include "screen/window_internals.h"
#include "screen/window_paint.h"
#include "screen/window_stack.h"

namespace zumgrade {

namespace {

Window* currentOrError()
{
    if (screenState.current == nullptr) {
        screenError = 4;
    }
    return screenState.current;
}

}  // namespace

int writeAt(std::uint8_t column, std::uint8_t row, std::uint8_t attribute, const char* text)
{
    Window* current = currentOrError();
    if (current == nullptr) {
        return 0;
    }
    Window& w = *current;
    // Only the row is checked. A column past the inner width writes nothing, yet the call succeeds
    // and the cursor takes that column.
    if (row >= w.innerHeight) {
        screenError = 1;
        return 0;
    }
    w.cursorCol = column;
    w.cursorRow = row;

    const int f = frameWidth(w);
    const int screenRow = w.top + f + row;
    int col = column;
    for (const char* p = text == nullptr ? "" : text; *p != '\0' && col < w.innerWidth; ++p, ++col) {
        const auto byte = static_cast<std::uint8_t>(*p);
        if (Cell* cell = innerCell(w, col, row)) {
            *cell = {byte, attribute};
        }
        if (Cell* cell = screenCellAt(screenRow, w.left + f + col)) {
            *cell = {byte, attribute};
        }
    }
    // With innerWidth 20, ten characters from column 15 on are cut to five, and cursorCol becomes
    // 20, one past the last inner column.
    const int written = col - column;
    if (written > 0) {
        videoShowBuffer(static_cast<std::uint16_t>(screenOffset(screenRow, w.left + f + column)),
                        static_cast<std::uint16_t>(written * sizeof(Cell)));
        w.cursorCol = static_cast<std::uint8_t>(col);
    }
    screenError = 0;
    return 1;
}

int writeAtIn(Window* window, std::uint8_t column, std::uint8_t row, std::uint8_t attribute,
              const char* text)
{
    if (!isOpenWindow(window)) {
        screenError = 3;
        return 0;
    }
    // Only current is swapped, not the chain, so the two disagree until it is put back. Nothing
    // called in between may open, close or reorder windows.
    Window* const previous = screenState.current;
    screenState.current = window;
    const int result = writeAt(column, row, attribute, text);
    screenState.current = previous;
    return result;
}

int writeCentred(const char* text)
{
    Window* w = currentOrError();
    if (w == nullptr) {
        return 0;
    }
    const std::size_t length = text == nullptr ? 0 : std::strlen(text);
    // Must come before the subtraction below, which is unsigned and would wrap for a longer text.
    // A text of 7 in a width of 20 starts at column 13 / 2 = 6.
    if (length > w->innerWidth) {
        screenError = 1;
        return 0;
    }
    const auto column = static_cast<std::uint8_t>((w->innerWidth - length) / 2);
    return writeAt(column, w->cursorRow, static_cast<std::uint8_t>(w->textAttr), text);
}

int printAt(std::uint8_t column, std::uint8_t row, std::uint32_t attribute, const char* format, ...)
{
    Window* w = currentOrError();
    if (w == nullptr) {
        return 0;
    }
    // Tested before the cursor is set, so a bad row leaves the cursor where it was.
    if (row >= w->innerHeight) {
        screenError = 1;
        return 0;
    }
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);  // cuts a longer text; always terminated
    va_end(args);
    w->cursorCol = column;
    w->cursorRow = row;
    return putText(text, w->cursorCol, w->cursorRow, attribute);
}

void writeInFrame(const char* text, std::uint8_t edge, std::uint8_t column, std::uint8_t attribute)
{
    Window* current = currentOrError();
    if (current == nullptr) {
        return;
    }
    Window& w = *current;
    const std::size_t length = text == nullptr ? 0 : std::strlen(text);
    const int width = w.right - w.left;
    // The text may cover the corners: in a width of 20, two characters fit from column 18 on,
    // three do not. A text that does not fit leaves screenError unchanged.
    if (w.borderStyle == 0 || column + length > static_cast<std::size_t>(width)) {
        return;
    }
    // Rows count from the window's top here, so the bottom frame row is height - 1; the buffer row
    // after it is not part of the window.
    const int row = edge == 1 ? 0 : w.bottom - w.top - 1;
    for (std::size_t i = 0; i < length; ++i) {
        if (Cell* cell = frameCell(w, row, column + static_cast<int>(i))) {
            *cell = {static_cast<std::uint8_t>(text[i]), attribute};
        }
    }
    repaintWindow(w);
}

Window* setTextAttr(std::uint32_t attribute)
{
    Window* w = currentOrError();
    if (w != nullptr) {
        // Cells already written keep their attribute; clearWindow applies the new one to the whole
        // inner area.
        w->textAttr = attribute;
    }
    return w;
}

Window* setFillChar(std::uint8_t character)
{
    Window* w = currentOrError();
    if (w != nullptr) {
        w->fillChar = character;
    }
    return w;
}

int clearWindow()
{
    Window* current = currentOrError();
    if (current == nullptr) {
        return 0;
    }
    Window& w = *current;
    // Fills the cell buffer first and repaints once at the end, instead of showing each row. The
    // frame and its title stay, since innerCell reaches only inner cells.
    for (int row = 0; row < w.innerHeight; ++row) {
        for (int column = 0; column < w.innerWidth; ++column) {
            if (Cell* cell = innerCell(w, column, row)) {
                *cell = {w.fillChar, static_cast<std::uint8_t>(w.textAttr)};
            }
        }
    }
    repaintWindow(w);
    return placeCursor(0, 0);
}

}  // namespace zumgrade
