// Text output into the current window: the rule for a missing window, the cursor's limits, and
// putText's line feeds, wrapping and scrolling.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/video.h"
#include "screen/text_output.h"
#include "screen/window_paint.h"
#include "screen_fixture.h"

namespace zumgrade::test {
namespace {

using TextOutputTest = ScreenTest;

TEST_F(TextOutputTest, WithoutAWindowNothingChangesAndTheCodeIs4)
{
    const NoWindowCase cases[] = {
        {"reportError", [] { return reportError("Unable to open configuration file, %s\n", "zumek.cfg"); }},
        {"writeAtCursor", [] { return writeAtCursor("text"); }},
        {"putText",
         [] {
             std::uint8_t column = 3, row = 1;
             const int result = putText("text", column, row, 0x07);
             return column == 3 && row == 1 ? result : 99;
         }},
        {"placeCursor", [] { return placeCursor(1, 1); }},
        {"scrollUp", [] { scrollUp(); return -1; }},
    };
    expectNothingWithoutAWindow(cases);

    // The cursor's range is checked before the window.
    EXPECT_EQ(placeCursor(81, 0), 0);
    EXPECT_EQ(screenError, 1);
}

TEST_F(TextOutputTest, PlaceCursorLimitsAreThoseOfTheScreen)
{
    Window w = makeWindow(2, 7, 10, 17, true);
    install(w);
    const struct {
        std::uint8_t column, row;
        int result, error;
    } cases[] = {
        {80, 25, 1, 0}, {3, 2, 1, 0}, {81, 0, 0, 1}, {0, 26, 0, 1}, {255, 255, 0, 1},
    };
    for (const auto& c : cases) {
        screenError = 0;
        w.cursorCol = w.cursorRow = 0;
        videoSetCursorPosition(0, 0);
        EXPECT_EQ(placeCursor(c.column, c.row), c.result) << int{c.column} << "," << int{c.row};
        EXPECT_EQ(screenError, c.error);
        if (c.result == 1) {
            EXPECT_EQ(w.cursorCol, c.column);
            EXPECT_EQ(w.cursorRow, c.row);
            // Screen position: window corner + frame + inner position.
            EXPECT_EQ(video().cursor, (VideoCursorPosition{static_cast<std::uint16_t>(3 + c.row),
                                                                  static_cast<std::uint16_t>(11 + c.column)}));
        } else {
            EXPECT_EQ(w.cursorCol, 0);
            EXPECT_EQ(video().cursor, (VideoCursorPosition{0, 0}));
        }
    }
}

// The window of the putText cases: framed, rows 2 to 6 and columns 10 to 16 of the screen, an inner
// area of 5 columns by 3 rows filled with '.'. Text goes in with attribute 0x34 (from 0x1234); the
// blank row that a scroll brings in is made of spaces in the text attribute 0x1F.
struct PutTextCase {
    const char* name;
    std::string text;
    std::uint8_t column, row;          // start
    std::vector<std::string> inner;    // the three inner rows afterwards
    std::uint8_t endColumn, endRow;
};

void PrintTo(const PutTextCase& c, std::ostream* out)
{
    *out << c.name;
}

class PutTextTest : public ScreenTest, public ::testing::WithParamInterface<PutTextCase> {};

TEST_P(PutTextTest, WritesWrapsAndScrollsInsideTheInnerArea)
{
    const PutTextCase& c = GetParam();
    Window w = makeWindow(2, 7, 10, 17, true);
    install(w);
    repaintWindow(w);
    const Window untouched = w;
    const auto screenBefore = snapshot();
    video().clearRecord();

    std::uint8_t column = c.column, row = c.row;
    ASSERT_EQ(putText(c.text.c_str(), column, row, 0x1234), 1);

    EXPECT_EQ(column, c.endColumn);
    EXPECT_EQ(row, c.endRow);
    EXPECT_EQ(w.cursorCol, c.endColumn);
    EXPECT_EQ(w.cursorRow, c.endRow);
    EXPECT_EQ(video().cursor, (VideoCursorPosition{static_cast<std::uint16_t>(3 + c.endRow),
                                                          static_cast<std::uint16_t>(11 + c.endColumn)}));

    for (int r = 0; r < 3; ++r) {
        for (int col = 0; col < 5; ++col) {
            const Cell* cell = innerCell(w, col, r);
            const auto expected = static_cast<std::uint8_t>(c.inner[r][col]);
            const std::uint8_t expectedAttr = expected == '.' || expected == ' ' ? 0x1F : 0x34;
            EXPECT_EQ(cell->character, expected) << "inner cell " << col << "," << r;
            EXPECT_EQ(cell->attribute, expectedAttr) << "inner cell " << col << "," << r;
            // Every row that the text touched has been shown: the screen matches the window.
            EXPECT_EQ(charAt(3 + r, 11 + col), cell->character) << "screen cell of " << col << "," << r;
            EXPECT_EQ(attrAt(3 + r, 11 + col), cell->attribute) << "screen cell of " << col << "," << r;
        }
    }
    // The frame, the spare row and the screen around the window are untouched.
    for (std::size_t cell = 0; cell < w.cells.size(); ++cell) {
        const std::size_t row = cell / 7, col = cell % 7;
        if (row >= 1 && row <= 3 && col >= 1 && col <= 5) {
            continue;
        }
        EXPECT_EQ(w.cells[cell], untouched.cells[cell]) << "buffer cell " << col << "," << row;
    }
    for (int r = 0; r < 25; ++r) {
        for (int col = 0; col < 80; ++col) {
            if (r >= 3 && r <= 5 && col >= 11 && col <= 15) {
                continue;
            }
            ASSERT_EQ(screenCell(r, col), screenBefore[cellIndex(r, col)]) << "screen " << r << "," << col;
        }
    }
    // The row ended on is shown last, and only its inner cells.
    ASSERT_FALSE(video().shows.empty());
    EXPECT_EQ(video().shows.back(),
              (VideoShowCall{static_cast<std::uint16_t>(screenOffset(3 + c.endRow, 11)), 10}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PutTextTest,
    ::testing::Values(
        PutTextCase{"CarriageReturnOverwrites", "AB\rD", 0, 0, {"DB...", ".....", "....."}, 1, 0},
        PutTextCase{"BackspaceErasesNothing", "A\bB", 0, 0, {"B....", ".....", "....."}, 1, 0},
        PutTextCase{"BackspaceStopsAtColumn0", "\b\bX", 0, 1, {".....", "X....", "....."}, 1, 1},
        PutTextCase{"TabIsACharacter", "\tZ", 0, 0, {"\tZ...", ".....", "....."}, 2, 0},
        PutTextCase{"FullRowDoesNotWrapByItself", "ABCDE", 0, 0, {"ABCDE", ".....", "....."}, 5, 0},
        PutTextCase{"NextCharacterWraps", "ABCDEF", 0, 0, {"ABCDE", "F....", "....."}, 1, 1},
        PutTextCase{"WrapOnLastRowScrolls", "ABCDEF", 0, 2, {".....", "ABCDE", "F    "}, 1, 2},
        PutTextCase{"LineFeedOnLastRowScrolls", "\n", 3, 2, {".....", ".....", "     "}, 0, 2},
        PutTextCase{"EndingLineFeedGoesToNextRow", "AB\n", 0, 0, {"AB...", ".....", "....."}, 0, 1},
        PutTextCase{"LineFeedBetween", "A\nB", 2, 0, {"..A..", "B....", "....."}, 1, 1},
        PutTextCase{"ScrollsAgainAndAgain", "1234567890123456789", 0, 0, {"67890", "12345", "6789 "}, 4, 2},
        PutTextCase{"StartColumnPastTheRowCountsAsFull", "X", 200, 1, {".....", ".....", "X...."}, 1, 2},
        PutTextCase{"StartRowBelowTheAreaCountsAsLast", "XY", 1, 200, {".....", ".....", ".XY.."}, 3, 2},
        PutTextCase{"BothOutsideOnTheLastRowScrolls", "X", 99, 99, {".....", ".....", "X    "}, 1, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextOutputTest, ReportErrorWritesAtTheCursorAndCutsLongTexts)
{
    Window w = makeWindow(2, 7, 10, 17, true);
    install(w);
    w.cursorCol = 1;
    EXPECT_EQ(reportError("E%d", 42), 1);
    EXPECT_EQ(innerCell(w, 1, 0)->character, 'E');
    EXPECT_EQ(innerCell(w, 3, 0)->character, '2');
    EXPECT_EQ(innerCell(w, 3, 0)->attribute, 0x1F);  // the window's text attribute
    EXPECT_EQ(w.cursorCol, 4);

    // 2000 letters: only the first 1023 are written. 1023 = 204 full rows of 5 and 3 letters more,
    // so the last row holds letters 1020 to 1022 and the cursor stands at column 3.
    Window wide = makeWindow(2, 7, 10, 17, true);
    install(wide);
    std::string letters;
    for (int i = 0; i < 2000; ++i) {
        letters += static_cast<char>('a' + i % 26);
    }
    EXPECT_EQ(reportError("%s", letters.c_str()), 1);
    EXPECT_EQ(wide.cursorCol, 3);
    EXPECT_EQ(wide.cursorRow, 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(innerCell(wide, i, 2)->character, letters[1020 + i]);
    }
    EXPECT_EQ(innerCell(wide, 3, 2)->character, ' ');
}

TEST_F(TextOutputTest, AWindowWithoutInnerCellsTakesNoText)
{
    Window w = makeWindow(2, 4, 10, 17, true);  // two rows: the frame only
    install(w);
    const auto cells = w.cells;
    EXPECT_EQ(writeAtCursor("text\n\nmore"), 1);
    scrollUp();
    EXPECT_EQ(w.cells, cells);
}

}  // namespace
}  // namespace zumgrade::test
