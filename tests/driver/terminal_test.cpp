// The program in a real terminal: the screen is cleared before the banner.
#include <string>

#include <gtest/gtest.h>

#include "support/scratch_dir.h"
#include "support/tmux_session.h"

namespace zumgrade {
namespace {

TEST(Terminal, ClearsTheScreenAndWritesTheBannerOnTheFirstLine)
{
    if (!test::TmuxPane::available()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    test::ScratchDir dir;
    // Text fills the screen first; the run (in an empty directory it stops at the first rename)
    // must start from a blank screen.
    test::TmuxPane pane("for i in $(seq 1 40); do echo leftover-line-$i; done; cd " + dir.path() + " && " +
                              ZUMGRADE_EXE + "; sleep 60");
    ASSERT_TRUE(pane.waitFor(test::showsText(U"ERROR : Cannot rename ZUMEK.CFG"))) << pane.dump();
    EXPECT_EQ(pane.at(0, 0, 16), U"Zumgrade v1.22P ");
    EXPECT_EQ(pane.at(1, 0, 80), std::u32string(80, U' '));
    EXPECT_EQ(pane.at(2, 0, 48), U"Configuration conversion program - 1.10 -> 1.22P");
    EXPECT_EQ(pane.at(3, 0, 80), std::u32string(80, U' '));
    EXPECT_EQ(pane.at(4, 0, 80), std::u32string(80, U'\u2500'));
    EXPECT_EQ(pane.at(5, 0, 33), U"  Renaming ZUMEK.CFG to ZUMEK.C11");
    EXPECT_FALSE(test::showsText(U"leftover")(pane.capture())) << pane.dump();
}

}  // namespace
}  // namespace zumgrade
