// The program in a real terminal larger than the screen: the whole terminal is cleared before the
// banner, and what is left blank is in the terminal's own colours.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/scratch_dir.h"
#include "support/tmux_session.h"

namespace zumgrade {
namespace {

TEST(Terminal, ClearsTheWholeTerminalAndWritesTheBannerOnTheFirstLine)
{
    if (!test::TmuxPane::available()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    test::ScratchDir dir;
    // Coloured text fills all 100 x 30 cells first; the run (in an empty directory it stops at the
    // first rename) must start from a blank terminal. Its reason on standard error is left out,
    // so that only what the run draws and prints on standard output is compared.
    constexpr int columns = 100, rows = 30;
    test::TmuxPane pane("for i in $(seq 1 40); do printf '\\033[33;44mleftover-%091d\\033[0m' $i; done; cd " +
                            dir.path() + " && " + ZUMGRADE_EXE + " 2>/dev/null; sleep 60",
                        columns, rows);
    ASSERT_TRUE(pane.waitFor(test::showsText(U"ERROR : Cannot rename ZUMEK.CFG"))) << pane.dump();

    const std::u32string banner[] = {
        U"Zumgrade v1.22P",
        U"",
        U"Configuration conversion program - 1.10 -> 1.22P",
        U"",
        std::u32string(80, U'\u2500'),
        U"  Renaming ZUMEK.CFG to ZUMEK.C11",
        U"  ERROR : Cannot rename ZUMEK.CFG",
    };
    for (int row = 0; row < rows; ++row) {
        std::u32string expected = row < static_cast<int>(std::size(banner)) ? banner[row] : U"";
        expected.resize(columns, U' ');
        EXPECT_EQ(pane.at(row, 0, columns), expected) << "row " << row << "\n" << pane.dump();
    }

    // No cell carries a colour or another attribute: tmux would show it as an escape sequence.
    const std::vector<std::string> shown = pane.captureWithAttributes();
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(rows));
    for (std::size_t row = 0; row < shown.size(); ++row) {
        EXPECT_EQ(shown[row].find('\x1b'), std::string::npos) << "row " << row << ": " << shown[row];
    }
}

}  // namespace
}  // namespace zumgrade
