/*
 * Turns a range of bytes in a text screen into one string of terminal sequences and UTF-8
 * characters; nothing is written here. Drawing goes row by row: each visible stretch gets a cursor
 * move, then its characters, with a colour sequence wherever the attribute changes. Positions
 * count from 0 on the way in and from 1 in the sequences.
 */
#include "platform/terminal_drawing.h"

#include <algorithm>
#include <array>

#include "platform/code_page_437.h"

namespace zumgrade {

namespace {

constexpr std::size_t screenColumns = 80;
constexpr std::size_t screenCells = 80 * 25;

// Text-mode colour number (0 to 7) -> ANSI colour number.
constexpr std::array<int, 8> ansiColour = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

std::string terminalColours(std::uint8_t attribute)
{
    const int fg = attribute & 0x0F;
    const int bg = (attribute >> 4) & 0x0F;
    // Bright colours (8 to 15) use the terminal's bright range: 90-97 and 100-107.
    const int fgCode = (fg < 8 ? 30 : 90) + ansiColour[fg & 7];
    // The low three bits pick the hue and the fourth picks the range: attribute 0x4F has
    // foreground 15, giving 90 + 7 = 97, and background 4, giving 40 + 1 = 41.
    const int bgCode = (bg < 8 ? 40 : 100) + ansiColour[bg & 7];
    return "\x1b[0;" + std::to_string(fgCode) + ";" + std::to_string(bgCode) + "m";
}

std::string moveTerminalCursor(int row, int column, TerminalSize size)
{
    // The inner max keeps the upper bound from falling below 0 for a terminal of no rows, as clamp
    // needs ordered bounds.
    row = std::clamp(row, 0, std::max(size.rows - 1, 0));
    column = std::clamp(column, 0, std::max(size.columns - 1, 0));
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

std::string drawCells(std::span<const std::uint8_t> screen, std::size_t offset, std::size_t length,
                      TerminalSize size, int cursorRow, int cursorColumn)
{
    const std::size_t cellsInBuffer = std::min(screen.size() / 2, screenCells);
    const std::size_t first = offset / 2;
    // Rounded outwards, so that a cell touched by one byte is drawn whole: offset 3 and length 2
    // cover bytes 3 and 4, hence cells 1 and 2 (end = 6 / 2 = 3).
    const std::size_t end = std::min((offset + length + 1) / 2, cellsInBuffer);

    std::string out;
    // Wider than a byte, so that -1 differs from every attribute and the first cell drawn selects
    // its colours.
    int colours = -1;  // attribute selected last; -1 before the first
    std::size_t cell = first;
    while (cell < end) {
        const std::size_t row = cell / screenColumns;
        const std::size_t rowEnd = std::min(end, (row + 1) * screenColumns);
        if (row < static_cast<std::size_t>(size.rows)) {
            const std::size_t column = cell % screenColumns;
            const std::size_t visibleEnd =
                std::min(rowEnd, row * screenColumns + static_cast<std::size_t>(std::max(size.columns, 0)));
            if (cell < visibleEnd) {
                out += moveTerminalCursor(static_cast<int>(row), static_cast<int>(column), size);
                for (std::size_t c = cell; c < visibleEnd; ++c) {
                    const std::uint8_t attribute = screen[c * 2 + 1];
                    if (attribute != colours) {
                        out += terminalColours(attribute);
                        colours = attribute;
                    }
                    appendCodePage437AsUtf8(screen[c * 2], out);
                }
            }
        }
        // On to the next row's first cell, even when this row was clipped or lies below the
        // terminal.
        cell = rowEnd;
    }
    out += "\x1b[0m";
    out += moveTerminalCursor(cursorRow, cursorColumn, size);
    return out;
}

}  // namespace zumgrade
