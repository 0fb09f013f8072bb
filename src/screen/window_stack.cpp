/*
 * Keeps the open windows in two structures that must agree: a doubly linked chain in screenState
 * that gives the stacking order, and the openWindows container that owns the records. Opening
 * builds a window's cell buffer, links it on top and paints it. Closing unlinks the top window and
 * rebuilds the screen area it covered from the buffers of the windows below, so no saved copy of
 * the background is needed. Reordering changes the chain alone. The debug checks compare chain,
 * ownership and window sizes after each change.
 */
#include "screen/window_stack.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "terminal/video.h"
#include "screen/screen_buffer.h"
#include "screen/screen_state.h"
#include "screen/window_internals.h"
#include "screen/window_paint.h"

namespace zumgrade {

namespace {

// The six characters of a frame style, in code page 437.
struct FrameStyle {
    std::uint8_t horizontal, vertical, topLeft, topRight, bottomRight, bottomLeft;
};

constexpr std::array<FrameStyle, 4> frameStyles = {{
    {0xC4, 0xB3, 0xDA, 0xBF, 0xD9, 0xC0},  // 1: single lines
    {0xCD, 0xBA, 0xC9, 0xBB, 0xBC, 0xC8},  // 2: double lines
    {0xCD, 0xB3, 0xD5, 0xB8, 0xBE, 0xD4},  // 3: double horizontal, single vertical
    {0xC4, 0xBA, 0xD6, 0xB7, 0xBD, 0xD3},  // 4: single horizontal, double vertical
}};

bool isFrameStyle(std::uint8_t style)
{
    return style >= 1 && style <= 4;
}

// A shadow kind is kept only when both of its strips fit on the screen.
std::uint8_t acceptedShadow(std::uint8_t kind, int top, int bottom, int left, int right)
{
    // The bounds are exclusive at the bottom and right. Kind 2 needs columns right and right + 1,
    // so on 80 columns right may be at most 78, and it needs row bottom, so bottom may be at most
    // 24. Kinds 1 and 3 need columns left - 2 and left - 1, hence left > 1. A shadow that does not
    // fit is dropped whole, never clipped.
    switch (kind) {
    case 1: return left > 1 && bottom < screenRows ? kind : 0;
    case 2: return right < screenColumns - 1 && bottom < screenRows ? kind : 0;
    case 3: return left > 1 && top > 0 ? kind : 0;
    case 4: return right < screenColumns - 1 && top > 0 ? kind : 0;
    default: return 0;
    }
}

// A window as opening it makes one: on the screen, its inner size and cell buffer those of its
// rectangle and frame, its shadow one that fits.
[[maybe_unused]] bool wellFormed(const Window& w)
{
    // Used only inside assert, hence maybe_unused: a build with NDEBUG leaves no caller.
    const int f = frameWidth(w);
    const int rows = w.bottom - w.top;
    const int columns = w.right - w.left;
    return w.opened == 1 &&
           0 <= w.top && w.top < w.bottom && w.bottom <= screenRows &&
           0 <= w.left && w.left < w.right && w.right <= screenColumns &&
           std::size_t{w.borderStyle} <= frameStyles.size() &&
           w.innerWidth == columns - 2 * f && w.innerHeight == rows - 2 * f && w.frameSkip == 2 * f &&
           w.cells.size() == static_cast<std::size_t>(rows + 1) * static_cast<std::size_t>(columns) &&
           acceptedShadow(w.shadowKind, w.top, w.bottom, w.left, w.right) == w.shadowKind;
}

// The stack: a chain from the bottom-most window up to the current one, linked both ways, of
// well-formed windows, among them every window the library owns. Debug builds check it after each
// change; a stack holds a handful of windows.
[[maybe_unused]] bool stackInShape()
{
    std::size_t chained = 0;
    const Window* below = nullptr;
    for (const Window* w = screenState.windowList; w != nullptr; below = w, w = w->next) {
        // Comparing prev with the window just passed also ends the walk on a chain that loops,
        // since a window entered a second time cannot match on both visits.
        if (w->prev != below || !wellFormed(*w)) {
            return false;
        }
        ++chained;
    }
    const bool ownedOnStack = std::all_of(screenState.openWindows.begin(), screenState.openWindows.end(),
                                          [](const auto& owned) { return isOpenWindow(owned.get()); });
    // The last window reached must be the current one. The count is an upper bound, not an
    // equality, so the chain may hold windows that openWindows does not own.
    return below == screenState.current && ownedOnStack && screenState.openWindows.size() <= chained;
}

void setCell(Window& w, int row, int column, std::uint8_t character, std::uint32_t attribute)
{
    // A position outside the buffer is skipped; only the low byte of the attribute is stored.
    if (Cell* cell = frameCell(w, row, column)) {
        *cell = {character, static_cast<std::uint8_t>(attribute)};
    }
}

}  // namespace

bool isOpenWindow(const Window* window)
{
    // A null pointer gives false, since the walk ends before null could be compared.
    for (const Window* w = screenState.windowList; w != nullptr; w = w->next) {
        if (w == window) {
            return true;
        }
    }
    return false;
}

Window* openWindow(std::uint8_t top, std::uint8_t bottom, std::uint8_t left, std::uint8_t right,
                   std::uint8_t fillChar, std::uint32_t textAttr, std::uint8_t borderStyle,
                   std::uint32_t borderAttr, std::uint8_t shadowKind, std::uint32_t shadowAttr,
                   const char* title)
{
    // A frame needs two rows and two columns; fewer cells make no window at all.
    const int minimum = isFrameStyle(borderStyle) ? 2 : 1;
    // The differences are computed as int, so a bottom above top or a right before left comes out
    // negative and is rejected here too.
    if (bottom > screenRows || right > screenColumns || bottom - top < minimum ||
        right - left < minimum) {
        screenError = 1;
        return nullptr;
    }

    // Everything that can run out of memory happens before the stack is touched, so a failure
    // leaves the open windows as they were.
    std::unique_ptr<Window> owned;
    try {
        owned = std::make_unique<Window>();
        // One row more than the window has: a window over the whole 80 x 25 screen gets 26 * 80 =
        // 2080 cells.
        owned->cells.resize(static_cast<std::size_t>(bottom - top + 1) * (right - left));
        // Making room now means that adding the window below cannot fail for lack of memory.
        screenState.openWindows.reserve(screenState.openWindows.size() + 1);
    } catch (const std::bad_alloc&) {
        screenError = 2;
        return nullptr;
    }
    Window& w = *screenState.openWindows.emplace_back(std::move(owned));  // the stack owns it now

    w.top = top;
    w.bottom = bottom;
    w.left = left;
    w.right = right;
    w.fillChar = fillChar;
    w.textAttr = textAttr;
    w.borderStyle = borderStyle;
    w.borderAttr = borderAttr;
    w.shadowAttr = shadowAttr;
    w.shadowKind = acceptedShadow(shadowKind, top, bottom, left, right);
    w.cursorCol = 0;
    w.cursorRow = 0;
    w.opened = 1;

    // With no current window the chain is empty, so the new window is also its bottom; otherwise
    // it is linked above the current one in both directions.
    if (screenState.current == nullptr) {
        screenState.windowList = &w;
    } else {
        screenState.current->next = &w;
        w.prev = screenState.current;
    }
    screenState.current = &w;

    // Goes before the inner size is worked out, because it settles borderStyle, turning an unknown
    // style into 0.
    fillFrame(w, title);
    const int f = frameWidth(w);
    w.frameSkip = 2 * f;
    // A framed window of 2 x 2 cells is accepted and ends up with an inner size of 0 x 0.
    w.innerWidth = static_cast<std::uint8_t>(right - left - 2 * f);
    w.innerHeight = static_cast<std::uint8_t>(bottom - top - 2 * f);
    repaintWindow(w);
    assert(stackInShape());

    screenError = 0;
    return &w;
}

Window* openCentredWindow(std::uint8_t height, std::uint8_t width, std::uint8_t fillChar,
                          std::uint32_t textAttr, std::uint8_t borderStyle, std::uint32_t borderAttr,
                          std::uint8_t shadowKind, std::uint8_t shadowAttr, const char* title)
{
    // Tested before the subtraction: a larger size would give a negative top or left, which the
    // casts below would wrap. A size of 0 passes here and is rejected by openWindow.
    if (height > screenRows || width > screenColumns) {
        screenError = 1;
        return nullptr;
    }
    // A height of 10 gives top 15 / 2 = 7 and bottom 17, leaving 7 rows above and 8 below; an odd
    // spare row or column goes below or to the right.
    const int top = (screenRows - height) / 2;
    const int left = (screenColumns - width) / 2;
    return openWindow(static_cast<std::uint8_t>(top), static_cast<std::uint8_t>(top + height),
                      static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(left + width), fillChar,
                      textAttr, borderStyle, borderAttr, shadowKind, shadowAttr, title);
}

void fillFrame(Window& w, const char* title)
{
    if (!isFrameStyle(w.borderStyle)) {
        w.borderStyle = 0;
    }
    const int height = w.bottom - w.top;
    const int width = w.right - w.left;
    // Without a frame the whole rectangle is filled, and the title is not used.
    if (w.borderStyle == 0) {
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                setCell(w, row, column, w.fillChar, w.textAttr);
            }
        }
        return;
    }

    const FrameStyle& s = frameStyles[w.borderStyle - 1];
    for (int row = 0; row < height; ++row) {
        const bool topRow = row == 0;
        const bool bottomRow = row == height - 1;
        for (int column = 0; column < width; ++column) {
            const bool leftEdge = column == 0;
            const bool rightEdge = column == width - 1;
            if (topRow || bottomRow) {
                // Computed for each cell of the top and bottom rows, but used only at the two
                // ends.
                const std::uint8_t corner = topRow ? (leftEdge ? s.topLeft : s.topRight)
                                                   : (leftEdge ? s.bottomLeft : s.bottomRight);
                setCell(w, row, column, leftEdge || rightEdge ? corner : s.horizontal, w.borderAttr);
            } else if (leftEdge || rightEdge) {
                setCell(w, row, column, s.vertical, w.borderAttr);
            } else {
                setCell(w, row, column, w.fillChar, w.textAttr);
            }
        }
    }

    const std::size_t length = title == nullptr ? 0 : std::strlen(title);
    // In a width of 20 a title of 6 characters starts at column (20 - 6) / 2 = 7. One of width - 1
    // characters starts at column 0 and replaces the left corner; one as wide as the window is
    // left out.
    if (length > 0 && length < static_cast<std::size_t>(width)) {
        const int start = static_cast<int>((width - length) / 2);
        for (std::size_t i = 0; i < length; ++i) {
            setCell(w, 0, start + static_cast<int>(i), static_cast<std::uint8_t>(title[i]), w.borderAttr);
        }
    }
}

void closeWindow()
{
    Window* closing = screenState.current;
    if (closing == nullptr) {
        screenError = 4;
        return;
    }
    // The window leaves the chain first, so that the search below sees only the windows that
    // remain. Its record is still needed for its rectangle and is freed at the end.
    screenState.current = closing->prev;
    if (screenState.current != nullptr) {
        screenState.current->next = nullptr;
    } else {
        screenState.windowList = nullptr;
    }

    // The area of the window and its shadow.
    const int kind = closing->shadowKind;
    // The box around window and shadow grows by one row and two columns on the shadow's side. With
    // top 5, bottom 10, left 10, right 30 and kind 4 it covers rows 4 to 9 and columns 10 to 31.
    const int firstRow = kind == 3 || kind == 4 ? closing->top - 1 : closing->top;
    const int firstColumn = kind == 1 || kind == 3 ? closing->left - 2 : closing->left;
    const int rows = closing->bottom - closing->top + (kind != 0 ? 1 : 0);
    const int columns = closing->right - closing->left + (kind != 0 ? 2 : 0);

    for (int row = firstRow; row < firstRow + rows; ++row) {
        for (int column = firstColumn; column < firstColumn + columns; ++column) {
            Cell* screenCell = screenCellAt(row, column);
            if (screenCell == nullptr) {
                continue;
            }
            std::optional<std::uint8_t> shadow;
            const Cell* cell = nullptr;
            // Goes from the top window down and stops at the first that covers the cell. Shadows
            // of windows passed on the way fall on that cell, and the first one found wins because
            // it belongs to the highest window.
            for (const Window* w = screenState.current; w != nullptr; w = w->prev) {
                // Asked before the shadow of the same window, since a window does not shade its
                // own cells.
                if ((cell = cellAt(*w, row, column)) != nullptr) {
                    break;
                }
                if (!shadow) {
                    shadow = shadowAttrAt(*w, row, column);
                }
            }
            if (cell != nullptr) {
                *screenCell = {cell->character, shadow.value_or(cell->attribute)};
            } else {
                *screenCell = blankCell;
            }
        }
    }

    freeWindow(closing);
    assert(stackInShape());
    videoShowBuffer(0, screenBytes);
}

void closeAllWindows()
{
    // Ends because each call makes the next lower window current, until none is left. With no
    // window open, screenError stays unchanged.
    while (screenState.current != nullptr) {
        closeWindow();
    }
}

Window* currentWindow()
{
    return screenState.current;
}

Window* bringToFront(Window* window)
{
    if (!isOpenWindow(window)) {
        screenError = 3;
        return nullptr;
    }
    if (window == screenState.current) {
        return window;
    }
    // Painted from its own buffer over everything else, so the windows it now covers need no
    // repainting.
    repaintWindow(*window);

    // Out of the chain: it is not the current window, so one lies above it.
    Window* above = window->next;
    // With A below the current window B, bringing A up makes B the bottom with no prev, then links
    // A above B. The window above may be the current one itself, so the window is taken out before
    // it is linked on top.
    Window* below = window->prev;
    above->prev = below;
    if (below != nullptr) {
        below->next = above;
    } else {
        screenState.windowList = above;
    }

    // On top.
    screenState.current->next = window;
    // Must read current before it is replaced below, or the window would point to itself.
    window->prev = screenState.current;
    window->next = nullptr;
    screenState.current = window;
    assert(stackInShape());
    return window;
}

const Cell* cellAt(const Window& w, int row, int column)
{
    // Screen coordinates become window coordinates by subtracting the top left corner; testing the
    // rectangle first keeps the buffer's extra row out of reach.
    return windowCovers(w, row, column) ? frameCell(w, row - w.top, column - w.left) : nullptr;
}

std::optional<std::uint8_t> shadowAttrAt(const Window& w, int row, int column)
{
    if (!shadowCovers(w, row, column)) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(w.shadowAttr);
}

void freeWindow(Window* w)
{
    auto& windows = screenState.openWindows;
    // Erasing the owner destroys the record and its cells, so pointers to the window are invalid
    // afterwards. A window that openWindows does not own is left alone.
    const auto owned =
        std::find_if(windows.begin(), windows.end(), [w](const auto& p) { return p.get() == w; });
    if (owned != windows.end()) {
        windows.erase(owned);
    }
}

}  // namespace zumgrade
