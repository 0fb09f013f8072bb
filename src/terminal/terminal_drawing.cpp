/*
 * Builds escape sequences as strings and sends nothing itself. presentCells compares the wanted
 * cells with the TerminalCopy it is given and marks the ones it draws as shown, so the caller must
 * write the returned text to the terminal or the copy no longer matches it. clearTerminal resets
 * that same copy to known blanks, after which blank cells cost no output.
 */
#include "terminal/terminal_drawing.h"

#include <algorithm>
#include <array>

#include "terminal/code_page_437.h"

namespace zumgrade {

namespace {

constexpr std::uint8_t normalText = 0x07;

// Text-mode colour number (0 to 7) -> ANSI colour number.
constexpr std::array<int, 8> ansiColour = {0, 4, 2, 6, 1, 5, 3, 7};

// True when the cell's look on the terminal is unknown or differs from `cell`.
bool changed(const TerminalCopy& shown, std::size_t index, Cell cell)
{
    return !shown.known[index] || shown.cells[index] != cell;
}

}  // namespace

std::string terminalColours(std::uint8_t attribute)
{
    if (attribute == normalText) {
        return "\x1b[0m";
    }
    // Attribute 0x1E gives fg 14 and bg 1, so the codes are 90 + ansiColour[6] = 93 and 40 +
    // ansiColour[1] = 44.
    const int fg = attribute & 0x0F;
    const int bg = (attribute >> 4) & 0x0F;
    // Bright colours (8 to 15) use the terminal's bright range: 90-97 and 100-107.
    const int fgCode = (fg < 8 ? 30 : 90) + ansiColour[fg & 7];
    const int bgCode = (bg < 8 ? 40 : 100) + ansiColour[bg & 7];
    return "\x1b[0;" + std::to_string(fgCode) + ";" + std::to_string(bgCode) + "m";
}

std::string moveTerminalCursor(int row, int column, TerminalSize size)
{
    // The inner max keeps the upper bound at 0 for a terminal of no rows, since std::clamp needs
    // low <= high.
    row = std::clamp(row, 0, std::max(size.rows - 1, 0));
    column = std::clamp(column, 0, std::max(size.columns - 1, 0));
    // The terminal counts rows and columns from 1.
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

std::string clearTerminal(TerminalCopy& shown, TerminalSize size)
{
    shown.cells.fill(blankCell);
    shown.known.set();
    shown.size = size;
    return "\x1b[0m\x1b[2J";
}

std::string presentCells(TerminalCopy& shown, std::span<const Cell> screen, std::size_t firstCell,
                         std::size_t endCell, TerminalSize size, int cursorRow, int cursorColumn)
{
    if (size != shown.size) {
        shown.known.reset();
        shown.size = size;
    }
    const auto columns = static_cast<std::size_t>(screenColumns);
    const auto visibleRows = static_cast<std::size_t>(std::clamp(size.rows, 0, screenRows));
    const auto visibleColumns = static_cast<std::size_t>(std::clamp(size.columns, 0, screenColumns));
    endCell = std::min({endCell, screen.size(), screenCells, visibleRows * columns});

    std::string out;
    std::uint8_t colours = normalText;  // every drawing starts and ends in the default colours
    for (std::size_t cell = firstCell; cell < endCell;) {
        const std::size_t row = cell / columns;
        // On a 60-column terminal row 1 draws cells 80 to 139; cells 140 to 159 are passed over.
        const std::size_t rowEnd = std::min(endCell, row * columns + visibleColumns);
        bool inRun = false;  // the terminal cursor stands on `cell`, after the cell drawn last
        for (; cell < rowEnd; ++cell) {
            const Cell wanted = screen[cell];
            if (!changed(shown, cell, wanted)) {
                // A skipped cell leaves the terminal cursor behind, so the next drawn cell needs a
                // move of its own.
                inRun = false;
                continue;
            }
            if (!inRun) {
                out += moveTerminalCursor(static_cast<int>(row), static_cast<int>(cell % columns), size);
                inRun = true;
            }
            if (wanted.attribute != colours) {
                out += terminalColours(wanted.attribute);
                colours = wanted.attribute;
            }
            appendCodePage437AsUtf8(wanted.character, out);
            shown.cells[cell] = wanted;
            shown.known[cell] = true;
        }
        // Goes to the next row even when the inner loop drew nothing because firstCell lies right
        // of the visible columns; without this the outer loop would not end.
        cell = std::max(cell, (row + 1) * columns);
    }
    if (out.empty()) {
        return out;
    }
    if (colours != normalText) {
        out += terminalColours(normalText);
    }
    out += moveTerminalCursor(cursorRow, cursorColumn, size);
    return out;
}

}  // namespace zumgrade
