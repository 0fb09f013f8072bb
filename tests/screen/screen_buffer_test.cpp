// Obtaining and clearing the screen buffer.
#include <gtest/gtest.h>

#include "screen_fixture.h"
#include "screen/screen_buffer.h"
#include "screen/window_paint.h"

namespace zumgrade::test {
namespace {

using ScreenBufferTest = ScreenTest;

// The program tells the code and ends with status 1 (zumgrade's main); the library only reports it.
TEST(ScreenBuffer, AFailedBufferRequestGivesTheVideoCodeAndChangesNothing)
{
    screenState.buffer = {};
    VideoTestBench video;
    video.failNextGetBuffer = 355;
    const Outcome obtained = initScreen();
    EXPECT_FALSE(obtained.ok());
    EXPECT_EQ(obtained.errorNumber(), 355);
    EXPECT_TRUE(screenState.buffer.empty());
    EXPECT_TRUE(video.shows.empty());
}

TEST_F(ScreenBufferTest, ClearScreenBlanksEveryCellAndHomesTheCursor)
{
    Window w = makeWindow(3, 8, 10, 20, true);
    install(w);
    w.cursorCol = 2;
    const auto cellsBefore = w.cells;

    clearScreen();

    ASSERT_EQ(screen().size_bytes(), 4000u);
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            ASSERT_EQ(charAt(row, column), ' ') << row << "," << column;
            ASSERT_EQ(attrAt(row, column), 0x07) << row << "," << column;
        }
    }
    EXPECT_EQ(video().shows, (std::vector<VideoShowCall>{{0, 4000}}));
    EXPECT_EQ(video().cursor, (VideoCursorPosition{0, 0}));
    EXPECT_EQ(w.cells, cellsBefore);  // windows keep their content and cursor
    EXPECT_EQ(w.cursorCol, 2);
}

TEST_F(ScreenBufferTest, NothingIsWrittenPastAShortBuffer)
{
    // A smaller screen mode: the system reports 2000 bytes (12.5 rows). The bytes behind them
    // belong to the stand-in's full buffer here and must keep the pattern.
    video().shortenNextGetBuffer = 2000;
    ASSERT_TRUE(initScreen().ok());
    ASSERT_EQ(screen().size_bytes(), 2000u);
    const std::span<const Cell> whole(screen().data(), 2000);
    const std::vector<Cell> behind(whole.begin() + 1000, whole.end());

    clearScreen();
    Window w = makeWindow(10, 25, 60, 80, true);
    w.shadowKind = 1;
    w.shadowAttr = 0x08;
    install(w);
    repaintWindow(w);
    for (int row = 0; row < w.innerHeight; ++row) {
        showRow(w, static_cast<std::uint8_t>(row));
    }

    EXPECT_TRUE(std::equal(behind.begin(), behind.end(), whole.begin() + 1000));
    EXPECT_EQ(whole[0].character, ' ');
    EXPECT_EQ(whole[cellIndex(10, 60)].character, '#');  // row 10 still lies inside the 2000 bytes
}

}  // namespace
}  // namespace zumgrade::test
