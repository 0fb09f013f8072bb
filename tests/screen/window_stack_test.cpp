// Opening, stacking and closing windows: bounds, frames and titles, shadows, the repaint on close.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screen/window_stack.h"
#include "screen_fixture.h"

namespace zumgrade::test {
namespace {

using WindowStackTest = WindowTest;

// The stack from the bottom up, checking that prev links mirror next links.
std::vector<Window*> stackOrder()
{
    std::vector<Window*> order;
    // Starts as null, so the bottom window must have no prev link.
    Window* below = nullptr;
    for (Window* w = ScopedScreenState::bottomWindow(); w != nullptr; w = w->next) {
        EXPECT_EQ(w->prev, below);
        order.push_back(w);
        below = w;
    }
    // The last window reached by next links must be the current one; on an empty stack both are
    // null.
    EXPECT_EQ(below, currentWindow());
    return order;
}

TEST_F(WindowStackTest, OpensOnlyRectanglesThatLieOnTheScreenAndMakeAWindow)
{
    // Bottom and right are exclusive, so 0, 25, 0, 80 is the full screen and a frame leaves 78 x
    // 23 of it. A frame needs two rows and two columns: the 2 x 2 case still opens, with an inner
    // area of 0 x 0.
    const struct {
        int top, bottom, left, right;
        std::uint8_t style;
        bool opens;
        int innerWidth, innerHeight;
    } cases[] = {
        {0, 25, 0, 80, 1, true, 78, 23},  {0, 25, 0, 80, 0, true, 80, 25},
        {0, 26, 0, 80, 1, false, 0, 0},   {0, 25, 0, 81, 1, false, 0, 0},
        {5, 5, 0, 10, 0, false, 0, 0},    {6, 5, 0, 10, 0, false, 0, 0},
        {0, 10, 10, 10, 0, false, 0, 0},  {0, 10, 12, 10, 0, false, 0, 0},
        {0, 1, 0, 10, 1, false, 0, 0},    {0, 10, 0, 1, 2, false, 0, 0},
        {0, 1, 0, 1, 0, true, 1, 1},      {0, 2, 0, 2, 3, true, 0, 0},
        {3, 4, 5, 15, 7, true, 10, 1},  // style 7 is no frame, so one row is enough
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.top << "," << c.bottom << "," << c.left << "," << c.right
                                        << " style " << int{c.style});
        const auto before = snapshot();
        video().clearRecord();
        // Neither outcome leaves 99 behind, so both success and refusal have to set screenError
        // themselves.
        screenError = 99;
        Window* w = openWindow(static_cast<std::uint8_t>(c.top), static_cast<std::uint8_t>(c.bottom),
                               static_cast<std::uint8_t>(c.left), static_cast<std::uint8_t>(c.right), '.',
                               0x1F, c.style, 0x4E, 0, 0, "T");
        // A refused window must leave no trace: no cell changed, nothing shown, nothing owned and
        // no current window.
        if (!c.opens) {
            EXPECT_EQ(w, nullptr);
            EXPECT_EQ(screenError, 1);
            EXPECT_EQ(snapshot(), before);
            EXPECT_TRUE(video().shows.empty());
            EXPECT_EQ(ScopedScreenState::ownedWindows(), 0u);
            EXPECT_EQ(currentWindow(), nullptr);
            continue;
        }
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(screenError, 0);
        EXPECT_EQ(currentWindow(), w);
        EXPECT_EQ(stackOrder(), std::vector<Window*>{w});
        EXPECT_EQ(w->innerWidth, c.innerWidth);
        EXPECT_EQ(w->innerHeight, c.innerHeight);
        EXPECT_EQ(w->borderStyle, c.style == 7 ? 0 : c.style);
        EXPECT_EQ(w->frameSkip, w->borderStyle != 0 ? 2 : 0);
        // The buffer holds one row more than the rectangle. The full screen takes 26 * 80 = 2080
        // cells, and the 1 x 10 window of style 7 takes 20.
        EXPECT_EQ(w->cells.size(), static_cast<std::size_t>((c.bottom - c.top + 1) * (c.right - c.left)));
        EXPECT_EQ(w->opened, 1);
        EXPECT_EQ(video().shows, (std::vector<VideoShowCall>{{0, 4000}}));
        // The next case expects an empty stack: a refusal checks for no current window, a success
        // for a stack of one.
        closeWindow();
    }
}

TEST_F(WindowStackTest, CentredWindowsSitInTheMiddle)
{
    // The corner is (25 - height) / 2 and (80 - width) / 2, rounded down. A 10 x 40 window gets
    // top 15 / 2 = 7 and left 20, which leaves 7 rows above it and 8 below.
    const struct {
        int height, width;
        int top, bottom, left, right;  // top -1: not opened
    } cases[] = {
        {10, 40, 7, 17, 20, 60}, {25, 80, 0, 25, 0, 80}, {1, 1, 12, 13, 39, 40}, {5, 30, 10, 15, 25, 55},
        {26, 10, -1, 0, 0, 0},   {10, 81, -1, 0, 0, 0},  {0, 10, -1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " x " << c.width);
        // Cleared each time, or a refusal that set nothing would pass on the 1 left by the case
        // before.
        screenError = 0;
        Window* w = openCentredWindow(static_cast<std::uint8_t>(c.height), static_cast<std::uint8_t>(c.width),
                                      ' ', 0x07, 0, 0x07, 0, 0, nullptr);
        if (c.top < 0) {
            EXPECT_EQ(w, nullptr);
            EXPECT_EQ(screenError, 1);
            continue;
        }
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->top, c.top);
        EXPECT_EQ(w->bottom, c.bottom);
        EXPECT_EQ(w->left, c.left);
        EXPECT_EQ(w->right, c.right);
        closeWindow();
    }
}

TEST_F(WindowStackTest, FrameStylesAndTitleAreDrawnOnTheScreen)
{
    // Style 3 joins the horizontal line of style 2 to the vertical line of style 1, and style 4
    // does the reverse, so each needs four corners of its own.
    const struct {
        std::uint8_t style;
        std::uint8_t horizontal, vertical, topLeft, topRight, bottomRight, bottomLeft;
    } cases[] = {
        {1, 0xC4, 0xB3, 0xDA, 0xBF, 0xD9, 0xC0},
        {2, 0xCD, 0xBA, 0xC9, 0xBB, 0xBC, 0xC8},
        {3, 0xCD, 0xB3, 0xD5, 0xB8, 0xBE, 0xD4},
        {4, 0xC4, 0xBA, 0xD6, 0xB7, 0xBD, 0xD3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << int{c.style});
        // 10 rows by 40 columns in the middle: rows 7 to 16, columns 20 to 59; inner area 8 x 38.
        Window* w = openCentredWindow(10, 40, '.', 0x1F, c.style, 0x4E, 0, 0, "Test");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->innerWidth, 38);
        EXPECT_EQ(w->innerHeight, 8);
        EXPECT_EQ(charAt(7, 20), c.topLeft);
        EXPECT_EQ(charAt(7, 59), c.topRight);
        EXPECT_EQ(charAt(16, 59), c.bottomRight);
        EXPECT_EQ(charAt(16, 20), c.bottomLeft);
        EXPECT_EQ(charAt(7, 21), c.horizontal);
        EXPECT_EQ(charAt(16, 58), c.horizontal);
        EXPECT_EQ(charAt(8, 20), c.vertical);
        EXPECT_EQ(charAt(15, 59), c.vertical);
        EXPECT_EQ(attrAt(7, 20), 0x4E);
        // The title of 4 characters starts at column (40 - 4) / 2 = 18 of the top frame row.
        EXPECT_EQ(screenText(7, 20 + 17, 6), std::string(1, static_cast<char>(c.horizontal)) + "Test" +
                                                 std::string(1, static_cast<char>(c.horizontal)));
        // Column 38 is the window's left edge 20 plus 18, the first letter of the title, which
        // takes the frame's attribute.
        EXPECT_EQ(attrAt(7, 38), 0x4E);
        // Inner cell (0, 0) lies at byte (innerWidth + 3) * 2 of the cell buffer.
        EXPECT_EQ(cellOffset(*w, 0, 0), (38u + 3) * 2);
        EXPECT_EQ(charAt(8, 21), '.');
        EXPECT_EQ(attrAt(8, 21), 0x1F);
        closeWindow();
    }

    // Style 7: no frame, the whole rectangle is inner area, and no title.
    Window* plain = openCentredWindow(10, 40, '.', 0x1F, 7, 0x4E, 0, 0, "Test");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->borderStyle, 0);
    EXPECT_EQ(plain->innerWidth, 40);
    EXPECT_EQ(plain->innerHeight, 10);
    // The top row is checked because a title would have gone there.
    EXPECT_EQ(screenText(7, 20, 40), std::string(40, '.'));
    closeWindow();

    // A title as wide as the window is left out; one narrower starts at (40 - 39) / 2 = 0.
    openCentredWindow(10, 40, '.', 0x1F, 1, 0x4E, 0, 0, std::string(40, 'W').c_str());
    EXPECT_EQ(charAt(7, 20), 0xDA);
    EXPECT_EQ(charAt(7, 21), 0xC4);
    closeWindow();
    openCentredWindow(10, 40, '.', 0x1F, 1, 0x4E, 0, 0, std::string(39, 'N').c_str());
    // From column 0 the title overwrites the top left corner, and only the top right corner is
    // left of the frame row.
    EXPECT_EQ(screenText(7, 20, 40), std::string(39, 'N') + static_cast<char>(0xBF));
}

TEST_F(WindowStackTest, AShadowIsKeptOnlyWhereItFitsOnTheScreen)
{
    // A shadow to the right needs right + 2 <= 80, so 78 keeps it and 79 loses it; one to the left
    // needs left >= 2. Below needs bottom <= 24, above needs top >= 1. Where it does not fit, or
    // the kind is unknown, the window still opens and shadowKind becomes 0.
    const struct {
        std::uint8_t kind;
        int top, bottom, left, right;
        std::uint8_t kept;
    } cases[] = {
        {2, 5, 10, 10, 79, 0}, {2, 5, 10, 10, 78, 2}, {1, 5, 10, 1, 20, 0}, {1, 5, 10, 2, 20, 1},
        {3, 0, 5, 10, 20, 0},  {4, 0, 5, 10, 20, 0},  {3, 1, 5, 10, 20, 3}, {4, 1, 5, 10, 20, 4},
        {1, 20, 25, 10, 20, 0}, {2, 20, 24, 10, 20, 2}, {5, 5, 10, 10, 20, 0},
    };
    for (const auto& c : cases) {
        Window* w = openPlain(c.top, c.bottom, c.left, c.right, ' ', 0x07, c.kind, 0x08);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->shadowKind, c.kept) << "kind " << int{c.kind} << " at " << c.top << "," << c.bottom
                                         << "," << c.left << "," << c.right;
        closeWindow();
    }
}

TEST_F(WindowStackTest, ClosingTheOnlyWindowBlanksItsAreaWithTheShadow)
{
    openPlain(5, 10, 20, 30, 'x', 0x1F, 2, 0x08);
    const auto before = snapshot();
    video().clearRecord();
    closeWindow();

    // The window covered rows 5 to 9 and columns 20 to 29; its shadow reaches row 10, column 31.
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            const bool inArea = row >= 5 && row <= 10 && column >= 20 && column <= 31;
            // The area turns blank instead of getting back what the screen showed before the
            // window opened: only windows still on the stack are repainted, and none is left.
            ASSERT_EQ(screenCell(row, column), inArea ? blankCell : before[cellIndex(row, column)])
                << row << "," << column;
        }
    }
    EXPECT_EQ(video().shows, (std::vector<VideoShowCall>{{0, 4000}}));
    EXPECT_EQ(video().cursorMoves, 0);
    EXPECT_EQ(currentWindow(), nullptr);
    EXPECT_EQ(ScopedScreenState::bottomWindow(), nullptr);

    // Opening on a stack that has just been emptied must start a new one, with no link to the
    // closed window.
    Window* next = openPlain(1, 3, 1, 3, 'y', 0x07);
    EXPECT_EQ(stackOrder(), std::vector<Window*>{next});
}

TEST_F(WindowStackTest, ClosingRepaintsFromTheWindowsBelowWithTheirShadows)
{
    // A at the bottom; B above it, sticking out below A, with a shadow below right; X small above
    // B, with a shadow above left that overlaps B's; C on top over all, with a shadow below left.
    // Closing C repaints rows 6 to 14, columns 13 to 44.
    openPlain(2, 12, 5, 35, 'a', 0x1F);            // rows 2-11, columns 5-34
    openPlain(9, 12, 10, 20, 'b', 0x2E, 2, 0x08);  // rows 9-11, columns 10-19; shadow 10-12, 12-21
    openPlain(12, 14, 22, 26, 'x', 0x3F, 3, 0x09); // rows 12-13, columns 22-25; shadow 11-12, 20-23
    openPlain(6, 14, 15, 45, 'c', 0x4F, 1, 0x70);  // rows 6-13, columns 15-44
    ASSERT_EQ(attrAt(8, 13), 0x70);                // C's shadow, over A
    // Taken while C is still open, as the reference for the cells that closing it must not touch.
    const auto before = snapshot();
    closeWindow();

    // Windows are laid down from the bottom up, so the topmost one decides a cell, and a later
    // shadow replaces the colour of an earlier one: X's 0x09 over B's 0x08. A shadow colours only
    // cells that some window covers; elsewhere the cell is a plain blank in 0x07.
    const struct {
        int row, column;
        char character;
        std::uint8_t attribute;
        const char* why;
    } cells[] = {
        {7, 30, 'a', 0x1F, "only A covers it"},
        {10, 16, 'b', 0x2E, "B covers it"},
        {10, 21, 'a', 0x08, "A covers it, in B's shadow"},
        {11, 20, 'a', 0x09, "A covers it, in the shadows of X and of B below X"},
        {12, 22, 'x', 0x3F, "X covers it"},
        {12, 21, ' ', 0x07, "no window covers it, though in two shadows"},
        {12, 30, ' ', 0x07, "no window covers it"},
        {8, 13, 'a', 0x1F, "under C's own shadow, A covers it"},
        {14, 14, ' ', 0x07, "under C's own shadow, nothing covers it"},
    };
    for (const auto& c : cells) {
        EXPECT_EQ(charAt(c.row, c.column), c.character) << c.why;
        EXPECT_EQ(attrAt(c.row, c.column), c.attribute) << c.why;
    }
    // Nothing outside the closed window's area changes.
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            // C covers rows 6 to 13 and columns 15 to 44, and its shadow rows 7 to 14 and columns
            // 13 to 42. The repainted area is the rectangle around both.
            if (row >= 6 && row <= 14 && column >= 13 && column <= 44) {
                continue;
            }
            ASSERT_EQ(screenCell(row, column), before[cellIndex(row, column)]) << row << "," << column;
        }
    }
    EXPECT_EQ(stackOrder().size(), 3u);
}

TEST_F(WindowStackTest, BringToFrontReordersTheStack)
{
    Window* a = openPlain(2, 8, 2, 20, 'a', 0x1F);
    Window* b = openPlain(4, 10, 10, 30, 'b', 0x2F);
    Window* c = openPlain(6, 12, 18, 40, 'c', 0x4F);

    // The current window: nothing happens at all.
    auto before = snapshot();
    video().clearRecord();
    // The window already on top is returned without a repaint.
    EXPECT_EQ(bringToFront(c), c);
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(video().shows.empty());
    EXPECT_EQ(stackOrder(), (std::vector<Window*>{a, b, c}));

    // A window that is not open.
    Window stranger;
    screenError = 0;
    // The pointer is valid but was never put on the stack, so only membership of the stack can
    // tell it from an open window. Refusing it must leave the order alone.
    EXPECT_EQ(bringToFront(&stranger), nullptr);
    EXPECT_EQ(screenError, 3);
    EXPECT_EQ(bringToFront(nullptr), nullptr);
    EXPECT_EQ(stackOrder(), (std::vector<Window*>{a, b, c}));

    // The middle one, then the bottom one; screenError is left as it is.
    screenError = 77;
    // The middle window has neighbours on both sides to be joined, while moving the bottom one
    // also changes where the stack begins. 77 is a value that any write to screenError would
    // replace.
    EXPECT_EQ(bringToFront(b), b);
    EXPECT_EQ(stackOrder(), (std::vector<Window*>{a, c, b}));
    // Row 7, column 25 lies in both B and C, so its letter tells which is on top; row 5, column 15
    // does the same for A and B.
    EXPECT_EQ(charAt(7, 25), 'b');  // painted over C
    EXPECT_EQ(bringToFront(a), a);
    EXPECT_EQ(stackOrder(), (std::vector<Window*>{c, b, a}));
    EXPECT_EQ(charAt(5, 15), 'a');  // painted over B
    EXPECT_EQ(screenError, 77);
    EXPECT_EQ(currentWindow(), a);

    // Closing follows the new order.
    closeWindow();
    EXPECT_EQ(currentWindow(), b);
    // With A gone, B is the topmost window covering this cell, so the repaint brings its letter
    // back.
    EXPECT_EQ(charAt(5, 15), 'b');
}

TEST_F(WindowStackTest, OpeningAndClosingLeaveNothingBehind)
{
    for (int i = 0; i < 5; ++i) {
        // Window i covers rows i to i + 9 and columns 5i to 5i + 19, so neighbours overlap and
        // each shadow falls partly on the next window's area.
        openPlain(i, i + 10, i * 5, i * 5 + 20, static_cast<char>('a' + i), 0x07, 2, 0x08);
    }
    // These two moves turn the order 0 1 2 3 4 into 1 2 3 4 0 and then 1 3 4 0 2, so the windows
    // do not close in the reverse of the order they were opened in.
    bringToFront(ScopedScreenState::bottomWindow());
    bringToFront(ScopedScreenState::bottomWindow()->next);
    // Reordering must neither drop a window nor own one twice.
    EXPECT_EQ(ScopedScreenState::ownedWindows(), 5u);
    closeAllWindows();
    EXPECT_EQ(ScopedScreenState::ownedWindows(), 0u);
    EXPECT_EQ(currentWindow(), nullptr);
    EXPECT_EQ(ScopedScreenState::bottomWindow(), nullptr);
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            bool covered = false;  // by a window or its shadow
            for (int i = 0; i < 5; ++i) {
                // Each close blanks the whole rectangle around window and shadow, including
                // corners that neither touches. For window 0 that is rows 0 to 10 and columns 0 to
                // 21, so cell (10, 0) turns blank although the window ends at row 9 and the shadow
                // starts at column 2.
                covered = covered || (row >= i && row <= i + 10 && column >= i * 5 && column <= i * 5 + 21);
            }
            ASSERT_EQ(charAt(row, column), covered ? ' ' : '~') << row << "," << column;
        }
    }
    screenError = 0;
    // Closing with no window open must only report code 4, the code for a missing window.
    closeWindow();
    EXPECT_EQ(screenError, 4);
}

}  // namespace
}  // namespace zumgrade::test
