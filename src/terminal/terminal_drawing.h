// Drawing text-screen cells on a VT/ANSI terminal.
//
// A cell's attribute holds the foreground colour in its low four bits and the background colour in
// the high four; both are text-mode colour numbers (0 black, 1 blue, 2 green, 3 cyan, 4 red,
// 5 magenta, 6 brown, 7 light grey, 8 to 15 their bright forms), which the terminal knows in another
// order. Attribute 7, the console's normal text, is drawn in the terminal's own default colours.
//
// The drawing keeps a copy of what the terminal shows and sends only the cells that differ from it.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "terminal/video.h"

namespace zumgrade {

inline constexpr std::size_t screenCells = static_cast<std::size_t>(screenColumns) * screenRows;

// What the terminal shows of the screen's cells, as far as it is known: nothing at first, all blank
// after a clear. A change of the terminal's size forgets it, since the terminal may have moved its
// text around.
struct TerminalCopy {
    std::array<Cell, screenCells> cells{};
    std::bitset<screenCells> known;  // cells whose look on the terminal is in `cells`
    TerminalSize size;
};

// The SGR sequence that selects `attribute`'s colours: "\x1b[0m" for attribute 7, else e.g.
// "\x1b[0;93;44m" for attribute 0x1E (yellow on blue).
std::string terminalColours(std::uint8_t attribute);

// The sequence that blanks the whole terminal in its default colours; `shown` becomes a copy of the
// blank screen.
std::string clearTerminal(TerminalCopy& shown, TerminalSize size);

// The sequences that bring cells [firstCell, endCell) of `screen` onto a terminal of `size`: one
// cursor move for each run of cells that differ from `shown`, their colours and their characters
// (as UTF-8), then the default colours and the cursor back at (cursorRow, cursorColumn), clamped to
// the terminal. Cells off the terminal are not drawn. `shown` is brought up to date. Empty when no
// cell differs.
std::string presentCells(TerminalCopy& shown, std::span<const Cell> screen, std::size_t firstCell,
                         std::size_t endCell, TerminalSize size, int cursorRow, int cursorColumn);

// The sequence that moves the terminal cursor to screen cell (row, column), clamped to the terminal.
std::string moveTerminalCursor(int row, int column, TerminalSize size);

}  // namespace zumgrade
