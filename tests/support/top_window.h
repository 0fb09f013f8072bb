// A window built by hand over the top rows of the screen, for tests that read back what the code
// under test writes through the screen library. The test links the screen library.
#pragma once

#include <string>
#include <vector>

#include "terminal/video.h"
#include "screen/window.h"
#include "screen/window_paint.h"

namespace zumgrade::test {

// Makes `window` an open window without frame of `rows` full-width rows at the top of the screen,
// every cell blank, the spare row behind too. ScopedScreenState::install then opens it.
inline void makeTopWindow(Window& window, int rows)
{
    window.bottom = rows;
    window.right = screenColumns;
    window.innerWidth = screenColumns;
    window.innerHeight = rows;
    window.opened = 1;
    window.cells.assign(static_cast<std::size_t>((rows + 1) * screenColumns), blankCell);
}

// The characters of each row of the window, without trailing spaces.
inline std::vector<std::string> windowRows(Window& window)
{
    std::vector<std::string> rows;
    for (int row = 0; row < window.innerHeight; ++row) {
        std::string line;
        for (int column = 0; column < window.innerWidth; ++column) {
            line += static_cast<char>(innerCell(window, column, row)->character);
        }
        line.erase(line.find_last_not_of(' ') + 1);
        rows.push_back(line);
    }
    return rows;
}

}  // namespace zumgrade::test
