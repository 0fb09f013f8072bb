// Cell arithmetic, showing one row, scrolling and painting a window with its shadow.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screen/text_output.h"
#include "screen/window_paint.h"
#include "screen_fixture.h"

namespace zumgrade::test {
namespace {

using WindowPaintTest = ScreenTest;

// Offsets count bytes at two per cell, so each expected value is a cell index times 2. Zero is
// also the true offset of cell (0, 0) in an unframed window, so a result of 0 proves "outside"
// only for a framed one.
TEST(CellOffset, FollowsTheFrameAndIsZeroOutsideTheInnerArea)
{
    const Window framed = makeWindow(2, 7, 10, 17, true);  // inner 5 x 3, rows of 7 cells
    const Window plain = makeWindow(2, 7, 10, 17, false);  // inner 7 x 5
    // In the framed window cell (0, 0) comes after a frame row of 7 cells and the left frame cell:
    // 8 cells, byte 16. Cell (4, 2) is buffer row 3, column 5: (3 * 7 + 5) * 2 = 52.
    const struct {
        const Window* w;
        std::uint8_t column, row;
        std::size_t offset;
    } cases[] = {
        {&framed, 0, 0, (5 + 3) * 2}, {&framed, 4, 2, (3 * 7 + 5) * 2}, {&framed, 5, 0, 0},
        {&framed, 0, 3, 0},           {&plain, 0, 0, 0},                {&plain, 3, 2, (2 * 7 + 3) * 2},
        {&plain, 6, 4, (4 * 7 + 6) * 2}, {&plain, 7, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cellOffset(*c.w, c.column, c.row), c.offset)
            << (c.w == &framed ? "framed " : "plain ") << int{c.column} << "," << int{c.row};
    }
}

TEST_F(WindowPaintTest, ShowRowCopiesAndShowsOnlyThatInnerRow)
{
    Window w = makeWindow(2, 7, 10, 17, true);
    install(w);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 5; ++column) {
            innerCell(w, column, row)->character = static_cast<std::uint8_t>('a' + row);
        }
    }
    // Row 3 is one past the last inner row and must neither show nor change anything.
    for (std::uint8_t row = 0; row < 4; ++row) {
        // Taken afresh in each pass, because rows shown by earlier passes stay on the screen.
        const auto before = snapshot();
        video().clearRecord();
        showRow(w, row);
        std::vector<VideoShowCall> expectedShows;
        if (row < 3) {
            // Framed: inner cell (0, row) lies at screen row top + 1 + row, column left + 1.
            expectedShows.push_back({static_cast<std::uint16_t>(((2 + 1 + row) * 80 + 10 + 1) * 2), 10});
        }
        // Row 0 gives offset (3 * 80 + 11) * 2 = 502 and length 10, five cells of two bytes.
        EXPECT_EQ(video().shows, expectedShows) << "row " << int{row};
        for (int r = 0; r < 25; ++r) {
            for (int column = 0; column < 80; ++column) {
                const bool inRow = row < 3 && r == 3 + row && column >= 11 && column <= 15;
                if (inRow) {
                    EXPECT_EQ(charAt(r, column), 'a' + row);
                    EXPECT_EQ(attrAt(r, column), 0x1F);
                } else {
                    ASSERT_EQ(charAt(r, column), before[cellIndex(r, column)].character)
                        << "row " << int{row} << " screen " << r << "," << column;
                }
            }
        }
    }
}

TEST_F(WindowPaintTest, ScrollUpOfAOneRowWindowOnlyBlanksIt)
{
    Window w = makeWindow(4, 5, 30, 36, false);
    // Differs from the 0x1F of the other windows here, so the check below proves that the blank
    // row takes its colour from textAttr.
    w.textAttr = 0x4E;
    install(w);
    writeAtCursor("abc");
    // Writing the text has shown a row already; only the calls made by scrollUp may count.
    video().clearRecord();
    scrollUp();
    for (int column = 0; column < 6; ++column) {
        EXPECT_EQ(innerCell(w, column, 0)->character, ' ');
        EXPECT_EQ(innerCell(w, column, 0)->attribute, 0x4E);
        EXPECT_EQ(charAt(4, 30 + column), ' ');
    }
    EXPECT_EQ(video().shows, (std::vector<VideoShowCall>{{0, 4000}}));
}

// The shadow falls on the window's rectangle moved by one row and two columns, less the window.
TEST_F(WindowPaintTest, RepaintDrawsTheWindowAndColoursOnlyItsShadow)
{
    // A row shift of 0 stands for no shadow; the unknown kind 9 must behave like kind 0.
    const struct {
        std::uint8_t kind;
        int rowShift, columnShift;
    } cases[] = {{0, 0, 0}, {1, 1, -2}, {2, 1, 2}, {3, -1, -2}, {4, -1, 2}, {9, 0, 0}};
    for (const auto& c : cases) {
        // googletest also runs SetUp before the body and TearDown after it, so both must bear
        // being called twice in a row. The pair here gives each kind a fresh screen.
        SetUp();
        Window w = makeWindow(5, 9, 20, 30, true);
        w.shadowKind = c.kind;
        w.shadowAttr = 0x0108;
        install(w);
        repaintWindow(w);

        EXPECT_EQ(video().shows, (std::vector<VideoShowCall>{{0, 4000}})) << "kind " << int{c.kind};
        for (int row = 0; row < 25; ++row) {
            for (int column = 0; column < 80; ++column) {
                const bool inWindow = row >= 5 && row < 9 && column >= 20 && column < 30;
                // For kind 2 the moved rectangle is rows 6 to 9, columns 22 to 31. What shows of
                // it is row 9 and, in rows 6 to 8, columns 30 and 31.
                const bool inMoved = c.rowShift != 0 && row >= 5 + c.rowShift && row < 9 + c.rowShift &&
                                     column >= 20 + c.columnShift && column < 30 + c.columnShift;
                if (inWindow) {
                    const std::size_t at = static_cast<std::size_t>((row - 5) * 10 + column - 20);
                    ASSERT_EQ(charAt(row, column), w.cells[at].character);
                    ASSERT_EQ(attrAt(row, column), w.cells[at].attribute);
                } else {
                    // A shadow changes the attribute alone and keeps the character below; of
                    // 0x0108 only the low byte 0x08 arrives.
                    ASSERT_EQ(charAt(row, column), '~') << "kind " << int{c.kind} << " at " << row << "," << column;
                    ASSERT_EQ(attrAt(row, column), inMoved ? 0x08 : 0x02)
                        << "kind " << int{c.kind} << " at " << row << "," << column;
                }
            }
        }
        TearDown();
    }
}

}  // namespace
}  // namespace zumgrade::test
