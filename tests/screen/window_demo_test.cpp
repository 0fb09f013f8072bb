// Runs the window demonstration in a tmux pane of 80 x 25, steps it with key presses and reads
// the pane back: frames, titles and text where they belong, and what a closed window uncovers.
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/tmux_session.h"

namespace zumgrade::test {
namespace {

// True once the bar on the last row offers `what` as the next key's step.
auto barOffers(const std::u32string& what)
{
    return [what](const TmuxPane::Screen& rows) {
        return rows[24].find(U"Any key: " + what) != std::u32string::npos;
    };
}

TEST(WindowDemo, ShowsStacksAndClosesWindowsInATerminal)
{
    if (!TmuxPane::available()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    TmuxPane pane(std::string(WINDOW_DEMO_EXE) + "; echo \"demo ended with $?\"; sleep 60");

    ASSERT_TRUE(pane.waitFor(barOffers(U"bring Notes to the front"))) << pane.dump();
    // Notes: single lines, rows 2 to 11, columns 3 to 42, title centred in the top row.
    EXPECT_EQ(pane.at(2, 3, 1), U"┌");
    EXPECT_EQ(pane.at(2, 42, 1), U"┐");
    EXPECT_EQ(pane.at(11, 3, 1), U"└");
    EXPECT_EQ(pane.at(2, 18, 9), U"─ Notes ─");
    EXPECT_EQ(pane.at(3, 5, 23), U"Windows lie on a stack.");
    EXPECT_EQ(pane.at(11, 4, 16), U"─ single lines ─");
    // Log: double lines over Notes, rows 6 to 17, columns 30 to 73; 14 lines scrolled into 10 rows.
    EXPECT_EQ(pane.at(6, 30, 1), U"╔");
    EXPECT_EQ(pane.at(17, 73, 1), U"╝");
    EXPECT_EQ(pane.at(6, 48, 7), U"═ Log ═");
    EXPECT_EQ(pane.at(7, 31, 13), U"Line  6 of 14");
    EXPECT_EQ(pane.at(15, 31, 13), U"Line 14 of 14");
    EXPECT_EQ(pane.at(8, 5, 26), U"Closing one repaints what║");  // Notes' text runs under Log
    // Status: centred, rows 10 to 14, columns 25 to 54, double horizontal and single vertical.
    EXPECT_EQ(pane.at(10, 25, 1), U"╒");
    EXPECT_EQ(pane.at(14, 54, 1), U"╛");
    EXPECT_EQ(pane.at(10, 35, 10), U"═ Status ═");
    EXPECT_EQ(pane.at(11, 31, 18), U"Three windows open");
    EXPECT_EQ(pane.at(13, 28, 14), U"On top: Status");

    pane.sendKey("x");
    ASSERT_TRUE(pane.waitFor(barOffers(U"close Notes"))) << pane.dump();
    EXPECT_EQ(pane.at(8, 5, 38), U"Closing one repaints what lay below. │");
    EXPECT_EQ(pane.at(10, 25, 1), U" ");  // Notes now lies over Status
    EXPECT_EQ(pane.at(11, 3, 1), U"└");

    pane.sendKey("x");
    ASSERT_TRUE(pane.waitFor(barOffers(U"close Status"))) << pane.dump();
    EXPECT_EQ(pane.at(3, 3, 40), std::u32string(40, U' '));  // nothing lay under Notes here
    EXPECT_EQ(pane.at(8, 29, 2), U" ║");
    EXPECT_EQ(pane.at(10, 25, 1), U"╒");  // Status repainted from its own cells
    EXPECT_EQ(pane.at(11, 31, 18), U"Three windows open");

    pane.sendKey("x");
    ASSERT_TRUE(pane.waitFor(barOffers(U"close Log"))) << pane.dump();
    EXPECT_EQ(pane.at(12, 25, 5), U"     ");
    EXPECT_EQ(pane.at(11, 30, 14), U"║Line 10 of 14");  // Log's text that lay under Status

    pane.sendKey("x");
    ASSERT_TRUE(pane.waitFor(barOffers(U"quit"))) << pane.dump();
    for (int row = 0; row < 24; ++row) {
        EXPECT_EQ(pane.at(row, 0, 80), std::u32string(80, U' ')) << "row " << row;
    }

    pane.sendKey("x");
    EXPECT_TRUE(pane.waitFor([](const auto& rows) { return rows[0].find(U"demo ended with 0") == 0; }))
        << pane.dump();
}

TEST(WindowDemo, SaysSoOnATerminalThatCannotShowIt)
{
    if (!TmuxPane::available()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    const struct {
        const char* environment;
        int columns, rows;
        const char32_t* says;
    } cases[] = {
        {"", 79, 25, U"needs a terminal of 80 x 25; this one is 79 x 25."},
        {"", 100, 24, U"needs a terminal of 80 x 25; this one is 100 x 24."},
        {"env TERM=dumb ", 80, 25, U"needs a terminal that can place the cursor"},
        {"env -u TERM ", 80, 25, U"needs a terminal that can place the cursor"},
    };
    for (const auto& c : cases) {
        TmuxPane pane(c.environment + std::string(WINDOW_DEMO_EXE) + " 2>&1; echo \"demo ended with $?\"; sleep 60",
                      c.columns, c.rows);
        EXPECT_TRUE(pane.waitFor(showsText(U"demo ended with 1"))) << pane.dump();
        EXPECT_TRUE(showsText(c.says)(pane.capture())) << pane.dump();
    }
}

// A resize draws the screen afresh, over whatever the terminal showed; a terminal resized below
// the screen's size ends the demonstration with the reason.
TEST(WindowDemo, FollowsAResizeOfTheTerminal)
{
    if (!TmuxPane::available()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    TmuxPane pane(std::string(WINDOW_DEMO_EXE) + " 2>&1; echo \"demo ended with $?\"; sleep 60");
    ASSERT_TRUE(pane.waitFor(barOffers(U"bring Notes to the front"))) << pane.dump();

    // Something else writes over the screen; the demonstration cannot know until the resize.
    std::ofstream(pane.tty()) << "\x1b[H\x1b[2Jscribbled over" << std::flush;
    ASSERT_TRUE(pane.waitFor(showsText(U"scribbled over"))) << pane.dump();
    pane.resize(100, 30);
    ASSERT_TRUE(pane.waitFor([](const TmuxPane::Screen& rows) {
        return rows[2].substr(3, 1) == U"┌" && rows[0].find(U"scribbled") == std::u32string::npos;
    })) << pane.dump();
    EXPECT_EQ(pane.at(2, 18, 9), U"─ Notes ─");
    EXPECT_EQ(pane.at(10, 35, 10), U"═ Status ═");
    EXPECT_EQ(pane.at(24, 0, 18), U" Any key: bring No");

    pane.sendKey("x");  // it still takes keys
    ASSERT_TRUE(pane.waitFor(barOffers(U"close Notes"))) << pane.dump();

    pane.resize(70, 20);
    EXPECT_TRUE(pane.waitFor(showsText(U"demo ended with 1"))) << pane.dump();
    EXPECT_TRUE(showsText(U"needs a terminal of 80 x 25; this one is 70 x")(pane.capture())) << pane.dump();
}

}  // namespace
}  // namespace zumgrade::test
