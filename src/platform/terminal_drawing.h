// Drawing text-screen cells on a VT/ANSI terminal.
//
// The screen is 80 x 25 cells of two bytes each, character then attribute. An attribute holds the
// foreground colour in its low four bits and the background colour in the high four; both are
// text-mode colour numbers (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light
// grey, 8 to 15 their bright forms), which the terminal knows in another order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zumgrade {

struct TerminalSize {
    int rows = 25;
    int columns = 80;
};

// The SGR sequence that selects `attribute`'s colours, e.g. "\x1b[0;93;44m" for attribute 0x1E
// (yellow on blue).
std::string terminalColours(std::uint8_t attribute);

// The VT sequences that draw the cells lying in bytes [offset, offset + length) of `screen`, clipped
// to the screen and to a terminal of `size`, then reset the colours and put the terminal cursor at
// (cursorRow, cursorColumn) (clamped to the terminal). Characters go out as UTF-8.
std::string drawCells(std::span<const std::uint8_t> screen, std::size_t offset, std::size_t length,
                      TerminalSize size, int cursorRow, int cursorColumn);

// The sequence that moves the terminal cursor to screen cell (row, column), clamped to the terminal.
std::string moveTerminalCursor(int row, int column, TerminalSize size);

}  // namespace zumgrade
