// Writing at positions, into frames, scrolling regions, clearing, and hiding the cursor.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/video.h"
#include "screen/cursor_visibility.h"
#include "screen/text_output.h"
#include "screen/window_scroll.h"
#include "screen/window_stack.h"
#include "screen/window_text.h"
#include "screen_fixture.h"

namespace zumgrade::test {
namespace {

using WindowTextTest = WindowTest;

// Each lambda yields the call's own result, or -1 where the call returns void. The two setters
// return a window pointer, which becomes 0 for nullptr and 1 otherwise, so one table of int
// results covers them all.
TEST_F(WindowTextTest, WithoutAWindowTheCurrentWindowOperationsChangeNothing)
{
    const NoWindowCase cases[] = {
        {"closeWindow", [] { closeWindow(); return -1; }},
        {"writeAt", [] { return writeAt(0, 0, 7, "x"); }},
        {"writeCentred", [] { return writeCentred("x"); }},
        {"printAt", [] { return printAt(0, 0, 7, "%d", 1); }},
        {"scrollRegionUp", [] { scrollRegionUp(0, 0, 0, 1); return -1; }},
        {"scrollRegionDown", [] { scrollRegionDown(0, 0, 0, 1); return -1; }},
        {"scrollDown", [] { scrollDown(); return -1; }},
        {"setTextAttr", [] { return setTextAttr(0x1F) == nullptr ? 0 : 1; }},
        {"setFillChar", [] { return setFillChar('x') == nullptr ? 0 : 1; }},
        {"clearWindow", [] { return clearWindow(); }},
        {"writeInFrame", [] { writeInFrame("x", 1, 0, 7); return -1; }},
    };
    expectNothingWithoutAWindow(cases);
}

TEST_F(WindowTextTest, WriteAtStopsAtTheEndOfTheRow)
{
    // Framed, rows 3 to 7 and columns 10 to 19: inner area 8 x 3 at screen row 4, column 11.
    Window* w = openWindow(3, 8, 10, 20, '.', 0x1F, 1, 0x70, 0, 0, nullptr);
    // Text is cut at the right edge and not wrapped: from column 5 of 8 only "ABC" fits, and the
    // cursor column ends at 8, one past the last cell. A newline takes a cell like any other
    // character. Column 8 still succeeds while writing nothing, but row 3 of 3 fails with error 1.
    const struct {
        std::uint8_t column, row;
        std::string text;
        int result, error;
        std::string innerRow;  // the row afterwards
        std::uint8_t cursorCol;
    } cases[] = {
        {2, 1, "Hello", 1, 0, "..Hello.", 7},
        {5, 0, "ABCDEFGHIJ", 1, 0, ".....ABC", 8},
        {0, 2, "A\nB", 1, 0, "A\nB.....", 3},
        {8, 0, "X", 1, 0, "........", 8},
        {0, 3, "X", 0, 1, "", 0},  // below the inner area: nothing is written
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Refills the area with dots, so that no case sees the text of the one before. The
        // snapshot and the emptied record must come after it, or its own drawing would count as
        // the write's.
        clearWindow();
        w->cursorCol = 0;
        const auto before = snapshot();
        video().clearRecord();
        // A value no case expects, so the check for 0 proves that a successful write resets the
        // error.
        screenError = 99;
        EXPECT_EQ(writeAt(c.column, c.row, 0x34, c.text.c_str()), c.result);
        EXPECT_EQ(screenError, c.error);
        EXPECT_EQ(video().cursorMoves, 0);  // the hardware cursor stays
        if (c.result == 0) {
            EXPECT_EQ(snapshot(), before);
            EXPECT_TRUE(video().shows.empty());
            EXPECT_EQ(w->cursorCol, 0);
            continue;
        }
        EXPECT_EQ(innerText(*w, c.row), c.innerRow);
        EXPECT_EQ(w->cursorCol, c.cursorCol);
        EXPECT_EQ(w->cursorRow, c.row);
        EXPECT_EQ(screenText(4 + c.row, 11, 8), c.innerRow);  // on the screen at once
        // The cursor column ends behind the last cell written, so the difference is the number of
        // cells: 7 - 2 = 5 for "Hello", 8 - 5 = 3 for the cut text.
        const int written = c.cursorCol - c.column;
        if (written > 0) {
            EXPECT_EQ(innerCell(*w, c.column, c.row)->attribute, 0x34);
            // One update covers just the written cells, at two bytes per cell (character and
            // attribute): "Hello" shows 10 bytes from screen row 5, column 13.
            EXPECT_EQ(video().shows,
                      (std::vector<VideoShowCall>{{static_cast<std::uint16_t>(screenOffset(4 + c.row, 11 + c.column)),
                                                   static_cast<std::uint16_t>(written * 2)}}));
        } else {
            EXPECT_TRUE(video().shows.empty());
        }
    }
}

TEST_F(WindowTextTest, WriteAtInWritesIntoACoveredWindowAndKeepsTheStack)
{
    Window* low = openPlain(2, 6, 2, 30, '.', 0x1F);
    Window* high = openPlain(3, 5, 10, 40, 'h', 0x2F);

    // Column 8, row 1 of the lower window is screen row 3, column 10, the top left cell of the
    // upper one. All five letters therefore land on covered cells.
    EXPECT_EQ(writeAtIn(low, 8, 1, 0x4E, "under"), 1);
    EXPECT_EQ(innerText(*low, 1).substr(8, 5), "under");
    EXPECT_EQ(screenText(3, 10, 5), "under");  // shows through the window above
    EXPECT_EQ(currentWindow(), high);
    // The upper window is still the end of the list with the lower one right behind it, so the
    // write did not bring its target to the front.
    EXPECT_EQ(high->next, nullptr);
    EXPECT_EQ(high->prev, low);

    // A window that was never opened is not in the stack; writing to it is refused with error 3.
    Window stranger;
    screenError = 0;
    EXPECT_EQ(writeAtIn(&stranger, 0, 0, 7, "x"), 0);
    EXPECT_EQ(screenError, 3);
    EXPECT_EQ(currentWindow(), high);
}

TEST_F(WindowTextTest, WriteCentredWritesOnTheCursorRowWhenTheTextFits)
{
    Window* w = openWindow(3, 8, 10, 20, '.', 0x1F, 1, 0x70, 0, 0, nullptr);  // inner 8 wide
    // writeCentred takes its row from the window's cursor, so the test places that by hand.
    w->cursorRow = 1;
    EXPECT_EQ(writeCentred("abc"), 1);
    EXPECT_EQ(innerText(*w, 1), "..abc...");  // from (8 - 3) / 2 = 2
    EXPECT_EQ(innerCell(*w, 2, 1)->attribute, 0x1F);
    // A text of exactly the inner width still fits and starts at (8 - 8) / 2 = 0.
    EXPECT_EQ(writeCentred("12345678"), 1);
    EXPECT_EQ(innerText(*w, 1), "12345678");

    w->cursorRow = 2;
    const auto before = snapshot();
    screenError = 0;
    // One letter more than the width is refused whole with error 1, where writeAt would have cut
    // it.
    EXPECT_EQ(writeCentred("123456789"), 0);
    EXPECT_EQ(screenError, 1);
    EXPECT_EQ(innerText(*w, 2), "........");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(WindowTextTest, PrintAtFormatsWrapsAndCutsAt255Bytes)
{
    Window* w = openWindow(3, 8, 10, 20, '.', 0x1F, 1, 0x70, 0, 0, nullptr);  // inner 8 x 3
    // The result "42-xy" starts at column 5: "42-" fills columns 5 to 7 and "xy" goes on at the
    // start of the next row. Only the low byte of the attribute 0x0134 is used, hence 0x34 below.
    EXPECT_EQ(printAt(5, 0, 0x0134, "%d-%s", 42, "xy"), 1);
    EXPECT_EQ(innerText(*w, 0), ".....42-");
    EXPECT_EQ(innerText(*w, 1), "xy......");
    EXPECT_EQ(innerCell(*w, 1, 1)->attribute, 0x34);
    EXPECT_EQ(w->cursorCol, 2);
    EXPECT_EQ(w->cursorRow, 1);
    // Unlike writeAt, printAt moves the hardware cursor too: inner row 1, column 2 is screen row 4
    // + 1 = 5, column 11 + 2 = 13.
    EXPECT_EQ(video().cursor, (VideoCursorPosition{5, 13}));

    screenError = 0;
    EXPECT_EQ(printAt(0, 3, 0x07, "x"), 0);  // below the inner area
    EXPECT_EQ(screenError, 1);

    // 300 letters are cut to 255 = 31 rows of 8 and 7 more: the cursor ends at column 7.
    EXPECT_EQ(printAt(0, 0, 0x07, "%s", std::string(300, 'z').c_str()), 1);
    EXPECT_EQ(w->cursorCol, 7);
    EXPECT_EQ(w->cursorRow, 2);
    // The last cell is a space and not the fill character '.', since the rows that scrolling
    // brings in are blanked with spaces.
    EXPECT_EQ(innerText(*w, 2), "zzzzzzz ");
}

// A plain window 6 wide and 8 high; row r holds six times the letter 'A' + r.
struct ScrollCase {
    // Also becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique in the suite.
    const char* name;
    std::function<void()> scroll;
    std::vector<std::string> rows;  // afterwards; spaces are blanks in the text attribute
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScrollCase. Without it, a failure would print the parameter as raw bytes.
void PrintTo(const ScrollCase& c, std::ostream* out)
{
    *out << c.name;
}

class RegionScrollTest : public WindowTest, public ::testing::WithParamInterface<ScrollCase> {};

// The starting content, and also the expected rows of the cases whose region is refused; the test
// recognises those cases by comparing with it.
const std::vector<std::string> lettered = {"AAAAAA", "BBBBBB", "CCCCCC", "DDDDDD",
                                           "EEEEEE", "FFFFFF", "GGGGGG", "HHHHHH"};

TEST_P(RegionScrollTest, MovesOnlyTheRegion)
{
    Window* w = openPlain(2, 10, 10, 16, '.', 0x1F);
    for (int row = 0; row < 8; ++row) {
        writeAt(0, static_cast<std::uint8_t>(row), 0x1F, lettered[row].c_str());
    }
    // The letters were written in 0x1F. Switching the text attribute now makes blanks brought in
    // by the scroll (0x4E) distinct from cells that were moved or left alone.
    setTextAttr(0x4E);
    const auto before = snapshot();
    video().clearRecord();

    GetParam().scroll();

    const bool changed = GetParam().rows != lettered;
    for (int row = 0; row < 8; ++row) {
        EXPECT_EQ(innerText(*w, row), GetParam().rows[row]) << "row " << row;
        for (int column = 0; column < 6; ++column) {
            const Cell* cell = innerCell(*w, column, row);
            // Moved letters must carry their old attribute along, while new blanks take the
            // current text attribute.
            EXPECT_EQ(cell->attribute, cell->character == ' ' ? 0x4E : 0x1F) << column << "," << row;
        }
        EXPECT_EQ(screenText(2 + row, 10, 6), GetParam().rows[row]) << "screen row " << row;
    }
    if (changed) {
        // A scroll shows the whole screen in one call: 80 x 25 cells of two bytes are 4000 bytes
        // from offset 0. A refused region must show nothing at all.
        EXPECT_EQ(video().shows, (std::vector<VideoShowCall>{{0, 4000}}));
    } else {
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(video().shows.empty());
    }
}

// The region is given as first row, last row, first column and end column; the last row is
// included, the end column is not. So (1, 3, 2, 5) covers rows 1 to 3 and columns 2 to 4: the C
// and D pieces move up one row and row 3 gets three blanks. In an area of 6 x 8, the last row 8
// and the end column 7 are each one too far, and such a region is refused whole, not clipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegionScrollTest,
    ::testing::Values(
        ScrollCase{"UpOverOneRowOnlyBlanksIt", [] { scrollRegionUp(2, 2, 1, 4); },
                   {"AAAAAA", "BBBBBB", "C   CC", "DDDDDD", "EEEEEE", "FFFFFF", "GGGGGG", "HHHHHH"}},
        ScrollCase{"UpInsideColumns", [] { scrollRegionUp(1, 3, 2, 5); },
                   {"AAAAAA", "BBCCCB", "CCDDDC", "DD   D", "EEEEEE", "FFFFFF", "GGGGGG", "HHHHHH"}},
        ScrollCase{"DownOverRows2To5", [] { scrollRegionDown(2, 5, 0, 6); },
                   {"AAAAAA", "BBBBBB", "      ", "CCCCCC", "DDDDDD", "EEEEEE", "GGGGGG", "HHHHHH"}},
        ScrollCase{"DownTheWholeWindow", [] { scrollDown(); },
                   {"      ", "AAAAAA", "BBBBBB", "CCCCCC", "DDDDDD", "EEEEEE", "FFFFFF", "GGGGGG"}},
        ScrollCase{"UpTheWholeWindow", [] { scrollUp(); },
                   {"BBBBBB", "CCCCCC", "DDDDDD", "EEEEEE", "FFFFFF", "GGGGGG", "HHHHHH", "      "}},
        ScrollCase{"LastRowAboveFirst", [] { scrollRegionUp(3, 2, 0, 6); }, lettered},
        ScrollCase{"LastRowBelowTheArea", [] { scrollRegionDown(0, 8, 0, 6); }, lettered},
        ScrollCase{"EndColumnPastTheArea", [] { scrollRegionUp(0, 7, 0, 7); }, lettered},
        ScrollCase{"NegativeFirstRow", [] { scrollRegionDown(-1, 2, 0, 6); }, lettered},
        ScrollCase{"EndColumnBeforeFirst", [] { scrollRegionUp(0, 2, 3, 2); }, lettered}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTextTest, ClearWindowUsesTheNewFillAndAttributeAndHomesTheCursor)
{
    Window* w = openWindow(3, 8, 10, 20, '.', 0x1F, 2, 0x70, 0, 0, "T");
    writeAt(0, 0, 0x1F, "text");
    // Both setters return the current window and only store the value for later drawing. Of 0x0152
    // the low byte counts, so the cleared cells get 0x52.
    EXPECT_EQ(setFillChar(':'), w);
    EXPECT_EQ(setTextAttr(0x0152), w);
    EXPECT_EQ(innerText(*w, 0), "text....");  // nothing redrawn yet
    // Moves the cursor off column 0, so that the check after the clear can show that it was homed.
    w->cursorCol = 5;

    EXPECT_EQ(clearWindow(), 1);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(innerText(*w, row), "::::::::");
        EXPECT_EQ(screenText(4 + row, 11, 8), "::::::::");
        EXPECT_EQ(attrAt(4 + row, 11), 0x52);
    }
    EXPECT_EQ(screenText(3, 10, 10), "\xC9\xCD\xCD\xCDT\xCD\xCD\xCD\xCD\xBB");  // the frame stays
    EXPECT_EQ(w->cursorCol, 0);
    // The hardware cursor follows to the first inner cell, one row and one column inside the
    // frame's corner at row 3, column 10.
    EXPECT_EQ(video().cursor, (VideoCursorPosition{4, 11}));
}

TEST_F(WindowTextTest, WriteInFrameOnlyWhereTheFrameRowHoldsTheText)
{
    // Framed, rows 3 to 7 and columns 10 to 19: frame rows are 10 cells wide.
    const std::string top = "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF";
    const std::string bottom = "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9";
    // Edge 1 selects the top frame row; the values 0 and 2 both select the bottom one. The column
    // counts from the frame's corner, not from the inner area: 7 + 3 = 10 just fits the row, 7 + 4
    // = 11 does not, and then nothing is written, not even a part.
    const struct {
        const char* text;
        std::uint8_t edge, column;
        std::string topRow, bottomRow;
    } cases[] = {
        {"ab", 1, 0, "ab" + top.substr(2), bottom},
        {"abc", 2, 7, top, bottom.substr(0, 7) + "abc"},
        {"abc", 0, 0, top, "abc" + bottom.substr(3)},
        {"abcd", 1, 7, top, bottom},  // would run past the corner
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new window for each case brings a freshly drawn frame, so text from an earlier case
        // cannot remain in it.
        Window* w = openWindow(3, 8, 10, 20, '.', 0x1F, 1, 0x70, 0, 0, nullptr);
        writeInFrame(c.text, c.edge, c.column, 0x4E);
        EXPECT_EQ(screenText(3, 10, 10), c.topRow);
        EXPECT_EQ(screenText(7, 10, 10), c.bottomRow);
        EXPECT_EQ(innerText(*w, 0), "........");
        closeWindow();
    }

    // A window without a frame has no row to write into, so the call must leave its text and the
    // screen alone.
    Window* plain = openPlain(3, 8, 10, 20, '.', 0x1F);
    video().clearRecord();
    writeInFrame("ab", 1, 0, 0x4E);
    EXPECT_EQ(innerText(*plain, 0), "..........");
    EXPECT_TRUE(video().shows.empty());
}

TEST_F(WindowTextTest, CursorHidingNests)
{
    const VideoCursorType shape{6, 7, 1, 0};
    videoSetCursorType(shape);
    video().clearRecord();
    // Asks the video layer for the cursor's present attribute; -1 means hidden.
    const auto attribute = [] {
        VideoCursorType now;
        videoGetCursorType(now);
        return now.attribute;
    };

    EXPECT_EQ(hideCursor(), 1);
    EXPECT_EQ(hideCursor(), 1);
    EXPECT_EQ(attribute(), -1);
    EXPECT_EQ(showCursor(), 1);
    EXPECT_EQ(attribute(), -1);  // still hidden: one hide is left
    // Two hides and one show have set the cursor type just once: only the first hide and the show
    // that brings the count to 0 touch the hardware.
    EXPECT_EQ(video().cursorTypeSets, 1);
    EXPECT_EQ(showCursor(), 1);
    EXPECT_EQ(attribute(), 1);
    EXPECT_EQ(video().cursorTypeSets, 2);
    EXPECT_EQ(showCursor(), 1);  // the count is 0: nothing happens
    EXPECT_EQ(video().cursorTypeSets, 2);

    // The shape was read once and is used again, whatever the cursor looks like now.
    videoSetCursorType(VideoCursorType{0, 15, 1, 0});
    hideCursor();
    VideoCursorType now;
    videoGetCursorType(now);
    EXPECT_EQ(now.startLine, shape.startLine);
    EXPECT_EQ(now.endLine, shape.endLine);
    EXPECT_EQ(now.attribute, -1);
    // Balances the last hide, so the test ends with the count back at 0.
    showCursor();
}

}  // namespace
}  // namespace zumgrade::test
