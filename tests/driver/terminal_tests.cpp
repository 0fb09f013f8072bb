// The program in a real terminal: the screen is cleared before the banner.
#include <string>

#include <gtest/gtest.h>

#include "support/scratch_dir.h"
#include "support/tmux_session.h"

namespace zumgrade {
namespace {

TEST(Terminal, ClearsTheScreenAndWritesTheBannerOnTheFirstLine)
{
    if (!test::TmuxSession::available()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    test::ScratchDir dir;
    // Text fills the screen first; the run (in an empty directory it stops at the first rename)
    // must start from a blank screen.
    test::TmuxSession session("for i in $(seq 1 40); do echo leftover-line-$i; done; cd " + dir.path() + " && " +
                              ZUMGRADE_EXE + "; sleep 60");
    ASSERT_TRUE(session.waitFor("ERROR : Cannot rename ZUMEK.CFG"));
    const auto rows = session.screen();
    ASSERT_GE(rows.size(), 8u);
    EXPECT_EQ(rows[0], "Zumgrade v1.22P");
    EXPECT_EQ(rows[1], "");
    EXPECT_EQ(rows[2], "Configuration conversion program - 1.10 -> 1.22P");
    std::string line;
    for (int i = 0; i < 80; ++i) {
        line += "\u2500";
    }
    EXPECT_EQ(rows[4], line);
    EXPECT_EQ(rows[5], "  Renaming ZUMEK.CFG to ZUMEK.C11");
    for (const auto& row : rows) {
        EXPECT_EQ(row.find("leftover"), std::string::npos) << row;
    }
}

}  // namespace
}  // namespace zumgrade
