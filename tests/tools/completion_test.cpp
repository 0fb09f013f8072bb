// The shell completions of the three programs: options, -C directories (each relative to the one
// before), zumdump's data files and the values of --kind and --layout. The bash functions are
// called as bash calls them; the zsh ones are tried in a terminal, where zsh is installed.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/scratch_dir.h"
#include "support/tmux_session.h"

namespace zumgrade {
namespace {

using Words = std::vector<std::string>;

const std::string completions = ZUMGRADE_SOURCE_DIR "/completion";

// A directory to complete in: directories for -C, and data files next to other files.
void makeTree()
{
    for (const char* dir : {"outer/inner/deep", "outer/other", "data", "sp ace/in side"}) {
        std::filesystem::create_directories(dir);
    }
    for (const char* file : {"data/ZUMEK.CFG", "data/zumek.a11", "data/nodes.bin", "data/notes.txt", "outer/other/zumek.n22",
                             "outer/other/notes.txt"}) {
        test::writeFileBytes(file, {0});
    }
}

// What the completion function of `program` offers for the last of `words` (the words as bash
// splits the line: --kind=x is "--kind", "=", "x"), sorted.
Words bashCompletions(const std::string& program, const std::string& function, const Words& words)
{
    // compopt works only while bash itself completes; the options it sets are not looked at.
    const std::string script = R"(compopt() { :; }
source "$1"; function=$2; shift 2
COMP_WORDS=("$@"); COMP_CWORD=$(( $# - 1 )); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
"$function" && printf '%s\n' "${COMPREPLY[@]}")";
    Words args = {"--norc", "--noprofile", "-c", script, "bash", completions + "/bash/" + program, function};
    args.insert(args.end(), words.begin(), words.end());
    const auto run = test::runProgram("/bin/bash", args);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    Words offered = test::linesOf(run.out);
    std::erase(offered, "");
    std::sort(offered.begin(), offered.end());
    return offered;
}

TEST(Completion, BashOffersOptionsDirectoriesFilesAndValues)
{
    struct Case {
        std::string program;
        std::string function;
        Words words;
        Words offered;
    };
    const Case cases[] = {
        {"zumgrade", "_zumgrade", {"zumgrade", "--ch"}, {"--check"}},
        {"zumgrade", "_zumgrade", {"zumgrade", "--d"}, {"--directory=", "--downgrade"}},
        {"zumgrade", "_zumgrade", {"zumgrade", "-C", "ou"}, {"outer"}},
        {"zumgrade", "_zumgrade", {"zumgrade", "--directory", "=", ""}, {"data", "outer", "sp ace"}},
        {"zumgrade", "_zumgrade", {"zumgrade", "-C", "outer", "-C", ""}, {"inner/", "other/"}},
        {"zumgrade", "_zumgrade", {"zumgrade", "-C", "outer", "--directory", "=", "inner", "-C", "d"}, {"deep/"}},
        {"zumgrade", "_zumgrade", {"zumgrade", "-Couter", "-Cin"}, {"-Cinner/"}},
        {"zumgrade", "_zumgrade", {"zumgrade", "-C", "\"sp ace\"", "-C", ""}, {"in\\ side/"}},
        {"zumdump", "_zumdump", {"zumdump", "--su"}, {"--summary"}},
        {"zumdump", "_zumdump", {"zumdump", "--do"}, {"--downgraded"}},
        {"zumdump", "_zumdump", {"zumdump", "outer/other/"}, {"outer/other/zumek.n22"}},
        {"zumdump", "_zumdump", {"zumdump", "data/"}, {"data/ZUMEK.CFG", "data/zumek.a11"}},
        {"zumdump", "_zumdump", {"zumdump", "-k", "nod", "-l", "1.10", "data/"},
         {"data/ZUMEK.CFG", "data/nodes.bin", "data/notes.txt", "data/zumek.a11"}},
        {"zumdump", "_zumdump", {"zumdump", "--kind", "=", ""}, {"are", "cfg", "nod"}},
        {"zumdump", "_zumdump", {"zumdump", "-l", "1"}, {"1.10", "1.22P"}},
        {"zumgrade-sample-data", "_zumgrade_sample_data", {"zumgrade-sample-data", "--fo"}, {"--force"}},
        {"zumgrade-sample-data", "_zumgrade_sample_data", {"zumgrade-sample-data", ""}, {"data", "outer", "sp ace"}},
        {"zumgrade-sample-data", "_zumgrade_sample_data", {"zumgrade-sample-data", "--nodes", ""}, {}},
    };
    test::ScratchDir dir;
    makeTree();
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& word : c.words) {
            line += word + " ";
        }
        SCOPED_TRACE(line);
        EXPECT_EQ(bashCompletions(c.program, c.function, c.words), c.offered);
    }
}

TEST(Completion, ZshOffersOptionsDirectoriesFilesAndValues)
{
    if (std::system("command -v zsh >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "zsh is not installed: its completions are not tried";
    }
    if (!test::TmuxPane::available()) {
        GTEST_SKIP() << "tmux is not installed";
    }
    test::ScratchDir dir;
    makeTree();
    // A shell with nothing of the user's: our completions first in its function path.
    const std::string zshrc = "fpath=(" + completions + "/zsh $fpath)\nautoload -U compinit && compinit -u -D\nPS1='%% '\n";
    test::writeFileBytes(".zshrc", std::vector<std::uint8_t>(zshrc.begin(), zshrc.end()));
    test::TmuxPane pane("ZDOTDIR=" + dir.path() + " zsh -i", 100, 20);
    ASSERT_TRUE(pane.waitFor(test::showsText(U"% "))) << pane.dump();

    struct Case {
        std::string line;
        std::u32string shown;  // a row of the listing, or the completed line
    };
    const Case cases[] = {
        {"zumgrade --ch", U"% zumgrade --check"},
        {"zumgrade -C outer -C ", U"inner/  other/"},
        {"zumgrade -C outer --directory=inner -C ", U"% zumgrade -C outer --directory=inner -C deep/"},
        {"zumgrade -C \"sp ace\" -C ", U"% zumgrade -C \"sp ace\" -C in\\ side/"},
        {"zumdump data/", U"ZUMEK.CFG  zumek.a11"},
        {"zumdump --do", U"% zumdump --downgraded"},
        {"zumdump outer/other/", U"% zumdump outer/other/zumek.n22"},
        {"zumdump -k nod -l 1.10 data/", U"ZUMEK.CFG  nodes.bin  notes.txt  zumek.a11"},
        {"zumdump --kind ", U"are  cfg  nod"},
        {"zumdump --layout=1.1", U"% zumdump --layout=1.10"},
        {"zumgrade-sample-data --fo", U"% zumgrade-sample-data --force"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        pane.sendKey("'" + c.line + "'");
        pane.sendKey("Tab");
        EXPECT_TRUE(pane.waitFor(test::showsText(c.shown))) << pane.dump();
        // A fresh line on a clear screen for the next case.
        pane.sendKey("C-c");
        pane.sendKey("'clear'");
        pane.sendKey("Enter");
        ASSERT_TRUE(pane.waitFor([](const test::TmuxPane::Screen& screen) {
            return screen[0].starts_with(U"% ") && screen[1].find_first_not_of(U' ') == std::u32string::npos;
        })) << pane.dump();
    }
}

}  // namespace
}  // namespace zumgrade
