// What the library sends to a terminal: a clear of the whole terminal, and for a change only the
// cells that changed, whichever operation shows them.
#include <string>

#include <gtest/gtest.h>

#include "screen/screen_buffer.h"
#include "screen/text_output.h"
#include "screen/window_text.h"
#include "screen_fixture.h"

namespace zumgrade::test {
namespace {

using ScreenOnTerminalTest = WindowTest;

TEST_F(ScreenOnTerminalTest, ClearingBlanksTheWholeTerminalAndDrawsNoCellAgain)
{
    video().terminal = TerminalSize{30, 100};
    clearScreen();
    // Clear in the default colours, the blank buffer already matches, the cursor goes home.
    EXPECT_EQ(video().sent, "\x1b[0m\x1b[2J\x1b[1;1H");
}

TEST_F(ScreenOnTerminalTest, AOneCellChangeSendsAHandfulOfBytes)
{
    video().terminal = TerminalSize{25, 80};
    clearScreen();
    // Rows 5 to 14, columns 20 to 59, single frame in yellow on blue, inner area white on blue.
    Window* w = openWindow(5, 15, 20, 60, ' ', 0x1F, 1, 0x1E, 0, 0, " Log ");
    ASSERT_NE(w, nullptr);
    placeCursor(0, 0);

    // One character written at inner cell (3, 2): screen row 8, column 24.
    video().clearRecord();
    writeAt(3, 2, 0x1F, "X");
    ASSERT_EQ(video().shows, (std::vector<VideoShowCall>{{(8 * 80 + 24) * 2, 2}}));
    EXPECT_EQ(video().sent, "\x1b[9;25H\x1b[0;97;44mX\x1b[0m\x1b[7;22H");

    // One frame cell changed: the repaint shows all 4000 bytes, and one cell goes out (30 bytes).
    video().clearRecord();
    writeInFrame("=", 2, 5, 0x1E);
    ASSERT_EQ(video().shows, (std::vector<VideoShowCall>{{0, 4000}}));
    EXPECT_EQ(video().sent, "\x1b[15;26H\x1b[0;93;44m=\x1b[0m\x1b[7;22H");

    // Closing sends the window's area once; repainting it unchanged sends nothing.
    closeWindow();
    video().clearRecord();
    Window* again = openWindow(5, 15, 20, 60, ' ', 0x1F, 1, 0x1E, 0, 0, " Log ");
    const std::size_t openBytes = video().sent.size();
    video().clearRecord();
    repaintWindow(*again);
    EXPECT_EQ(video().sent, "");
    EXPECT_GT(openBytes, 400u);  // 400 cells, each at least one byte
}

}  // namespace
}  // namespace zumgrade::test
