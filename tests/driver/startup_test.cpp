// The start of a run: banner, and the renames with their undo, seen from outside the program.
#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/startup.h"
#include "platform/file_system.h"
#include "run_output.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace zumgrade {
namespace {

using test::directoryEntries;
using test::readFileBytes;
using test::runProgram;
using test::ScratchDir;
using test::writeFileBytes;
using Names = std::vector<std::string>;

// Built once for the whole file: each test that runs the program expects its output to begin with
// exactly this text.
const std::string banner = test::banner();
using test::renamingAre;
using test::renamingCfg;
using test::renamingNod;

// Each file gets content of its own, so that a test can tell where every file went.
void createFiles(const Names& names)
{
    // The position in the list sets both length and letter: the first file holds "a", the second
    // "bb", the third "ccc".
    for (std::size_t i = 0; i < names.size(); ++i) {
        writeFileBytes(names[i], std::vector<std::uint8_t>(i + 1, static_cast<std::uint8_t>('a' + i)));
    }
}

// Must follow the same formula as createFiles; the index is the file's place in the list given
// there, not in a sorted listing.
std::vector<std::uint8_t> contentOf(std::size_t index)
{
    return std::vector<std::uint8_t>(index + 1, static_cast<std::uint8_t>('a' + index));
}

TEST(Startup, WritesBannerTitleAndASeparatorOfEightyHorizontalLines)
{
    // The directory stays empty, so the run stops at its first rename, yet the banner must already
    // be out.
    ScratchDir dir;
    const auto run = runProgram(ZUMGRADE_EXE);
    ASSERT_EQ(run.out.rfind(banner, 0), 0u) << run.out;
    EXPECT_EQ(run.err, "zumgrade: cannot rename ZUMEK.CFG to ZUMEK.C11: ZUMEK.CFG is missing\n"
                       "zumgrade: run zumgrade where ZUMEK.CFG, ZUMEK.ARE and ZUMEK.NOD are, or name that directory with -C\n")
        << "the reason of the failed rename";
}

TEST(Startup, FailedRenamesEndWithStatusOneAndLeaveTheDirectoryAsItWas)
{
    struct Case {
        const char* what;
        Names files;
        std::string output;  // after the banner
    };
    const std::string cannotCfg = "  ERROR : Cannot rename ZUMEK.CFG\n\n";
    // The line announcing a rename is expected even when that rename fails, so each output ends
    // with the failing file's own line and then its error. Messages keep the upper-case names even
    // where the files on disk are in lower case.
    const Case cases[] = {
        {"second run: ZUMEK.C11 exists", {"ZUMEK.CFG", "ZUMEK.ARE", "ZUMEK.NOD", "ZUMEK.C11"}, renamingCfg + cannotCfg},
        {"target exists in another case", {"ZUMEK.CFG", "ZUMEK.ARE", "ZUMEK.NOD", "zumek.c11"}, renamingCfg + cannotCfg},
        {"two sources differ only in case", {"ZUMEK.CFG", "zumek.cfg", "ZUMEK.ARE", "ZUMEK.NOD"}, renamingCfg + cannotCfg},
        {"no configuration", {"ZUMEK.ARE", "ZUMEK.NOD"}, renamingCfg + cannotCfg},
        {"ZUMEK.ARE missing", {"ZUMEK.CFG", "ZUMEK.NOD"},
         renamingCfg + renamingAre + "  ERROR : Cannot rename ZUMEK.ARE\n\n"},
        {"ZUMEK.NOD missing", {"ZUMEK.CFG", "ZUMEK.ARE"},
         renamingCfg + renamingAre + renamingNod + "  ERROR : Cannot rename ZUMEK.NOD\n\n"},
        {"ZUMEK.NOD missing, names in lower case", {"zumek.cfg", "Zumek.Are"},
         renamingCfg + renamingAre + renamingNod + "  ERROR : Cannot rename ZUMEK.NOD\n\n"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        createFiles(c.files);
        const auto run = runProgram(ZUMGRADE_EXE);
        EXPECT_EQ(run.exitStatus, 1) << c.what;
        EXPECT_EQ(run.out, banner + c.output) << c.what;
        Names expected = c.files;
        // The listing is compared element by element, so the order counts. c.files itself stays
        // unsorted because the loop below needs each file's creation index.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(directoryEntries(), expected) << c.what;
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            // Names alone would not show an overwritten target: in the first case ZUMEK.C11 must
            // still hold its own "dddd", not the "a" of ZUMEK.CFG.
            EXPECT_EQ(readFileBytes(c.files[i]), contentOf(i)) << c.what << ": " << c.files[i];
        }
    }
}

TEST(Startup, MovesTheThreeFilesAsideWhateverTheCaseOfTheirNames)
{
    for (const Names& files : {Names{"ZUMEK.CFG", "ZUMEK.ARE", "ZUMEK.NOD"}, Names{"zumek.cfg", "zumek.are", "Zumek.Nod"}}) {
        ScratchDir dir;
        createFiles(files);
        const auto run = runProgram(ZUMGRADE_EXE);
        // The three progress lines are equally long, so three times one length covers them all.
        // What follows is not compared, nor is the exit status: these few bytes only serve to
        // trace the renames.
        EXPECT_EQ(run.out.substr(0, banner.size() + 3 * renamingCfg.size()), banner + renamingCfg + renamingAre + renamingNod);
        EXPECT_EQ(readFileBytes("ZUMEK.C11"), contentOf(0));
        EXPECT_EQ(readFileBytes("ZUMEK.A11"), contentOf(1));
        EXPECT_EQ(readFileBytes("ZUMEK.N11"), contentOf(2));
    }
}

TEST(Startup, UndoesTheRenamesInReverseOrderBackToTheOriginalNames)
{
    // ZUMEK.NOD is missing, so both renames before it are undone, each back to its name on disk.
    const auto moveAside = [] {
        // Called in this process, not through runProgram, so that the call counts and faults set
        // here apply to the renames.
        createFiles({"zumek.cfg", "Zumek.Are"});
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool moved = moveOldFilesAside();
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        return moved;
    };
    unsigned renames = 0;
    {
        ScratchDir dir;
        fs::resetFaults();
        EXPECT_FALSE(moveAside());
        // Two renames and their two undos give at least four calls. Counting them first spares the
        // test from assuming whether the missing ZUMEK.NOD costs a call too.
        renames = fs::callsMade(fs::Call::renameNoReplace);
        EXPECT_EQ(directoryEntries("."), (Names{"Zumek.Are", "zumek.cfg"}));
    }
    // The first undo fails: that it leaves ZUMEK.A11, not ZUMEK.C11, shows the reverse order.
    ASSERT_GE(renames, 4u);
    ScratchDir dir;
    fs::resetFaults();
    // The last two calls are the undos, so the one before last is the first undo. With four calls,
    // the third fails and ZUMEK.A11 stays, while the fourth must still bring zumek.cfg back.
    fs::failCall(fs::Call::renameNoReplace, renames - 1, EIO);
    EXPECT_FALSE(moveAside());
    fs::resetFaults();
    EXPECT_EQ(directoryEntries("."), (Names{"ZUMEK.A11", "zumek.cfg"}));
}

}  // namespace
}  // namespace zumgrade
