// The program in a real terminal: the whole terminal is cleared before the banner, and what is
// left blank is in the terminal's own colours; a terminal that cannot place the cursor gets the
// lines alone.
#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sample_data/old_data_set.h"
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

std::string fileText(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every byte a whole run writes to the terminal, by the TERM it runs with: escape sequences only
// for a terminal that terminfo says can clear the screen and place the cursor. The separator is
// 80 box-drawing characters on every terminal, narrower ones included.
TEST(Terminal, ClearsOnlyATerminalThatCanTakeIt)
{
    if (!test::TmuxPane::available()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    const struct {
        const char* environment;  // how the run is started
        int columns;
        bool escapes;
    } cases[] = {
        {"env TERM=dumb", 80, false},
        {"env -u TERM", 80, false},
        {"env TERM=no-such-terminal", 100, false},
        {"env TERM=dumb", 60, false},
        {"env TERM=xterm", 80, true},
        {"env TERM=xterm", 60, true},
    };
    std::string separator = "\r\n";
    for (int i = 0; i < 80; ++i) {
        separator += "\u2500";
    }
    separator += "\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.environment) + ", " + std::to_string(c.columns) + " columns");
        test::ScratchDir dir;
        sample::writeOldFiles(sample::makeSampleDataSet({3, 20, 20, 4}), dir.path());
        // The run waits for GO, so that every byte it writes reaches the copy.
        test::TmuxPane pane("cd " + dir.path() + " && while [ ! -e GO ]; do sleep 0.05; done; " + c.environment + " " +
                                ZUMGRADE_EXE + "; echo \"run ended with $?\"; sleep 60",
                            c.columns, 25);
        const std::string copy = dir.path() + "/terminal.bytes";
        pane.copyOutputTo(copy);
        std::ofstream(dir.path() + "/GO").put('\n');
        ASSERT_TRUE(pane.waitFor(test::showsText(U"run ended with 0"))) << pane.dump();
        std::string bytes;
        for (int tries = 0; tries < 100 && bytes.find("run ended with") == std::string::npos; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            bytes = fileText(copy);
        }
        ASSERT_NE(bytes.find("Conversion Sucessful"), std::string::npos) << bytes;
        EXPECT_EQ(bytes.find('\x1b') != std::string::npos, c.escapes) << bytes;
        if (c.escapes) {
            EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos) << bytes;
        }
        EXPECT_NE(bytes.find(separator), std::string::npos) << bytes;
    }
}

}  // namespace
}  // namespace zumgrade
