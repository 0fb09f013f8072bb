// --restore after every way a run can end: every old file comes back byte for byte under its old
// name, with nothing else left; and a new file changed after the run stops it, touching nothing.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "directory_state.h"
#include "platform/directory_lock.h"
#include "support/run_program.h"

namespace zumgrade {
namespace {

using test::directoryState;
using test::placeSampleFiles;
using test::runProgram;
using test::ScratchDir;
using test::writeFileBytes;
using Names = std::vector<std::string>;

void limitFileSize()
{
    const rlimit rl{20000, 20000};
    setrlimit(RLIMIT_FSIZE, &rl);  // a write beyond it ends the process with SIGXFSZ, as a kill would
}

struct RunEnd {
    const char* what;
    std::function<void()> spoil;  // run in the directory before the run
    test::RunOptions options;
    int status;                   // of the run; -1 for one ended by a signal
    Names leftBehind;             // what the run leaves
};

TEST(Restore, GivesBackEveryOldFileAfterEveryOutcome)
{
    const RunEnd outcomes[] = {
        {"status 0", [] {}, {}, 0, {"ZUMEK.A11", "ZUMEK.ARE", "ZUMEK.C11", "ZUMEK.CFG", "ZUMEK.N11", "ZUMEK.NOD"}},
        {"status 2", [] { std::vector<std::uint8_t> c = test::readFileBytes("ZUMEK.CFG"); c[2] = 9; writeFileBytes("ZUMEK.CFG", c); },
         {}, 2, {"ZUMEK.A11", "ZUMEK.C11", "ZUMEK.N11"}},
        {"status 3", [] {}, {.input = {}, .fileSizeLimit = 20000, .inChild = {}}, 3, {"ZUMEK.A11", "ZUMEK.C11", "ZUMEK.CFG", "ZUMEK.N11"}},
        {"status 4",
         [] {
             chmod(".", 0777);
             for (const char* name : {"ZUMEK.CFG", "ZUMEK.ARE", "ZUMEK.NOD"}) {
                 ASSERT_EQ(chown(name, 65534, 65534), 0) << name;
             }
             chmod("ZUMEK.NOD", 0200);
         },
         {.input = {}, .fileSizeLimit = {}, .inChild = test::becomeNobody}, 4, {"ZUMEK.A11", "ZUMEK.ARE", "ZUMEK.C11", "ZUMEK.CFG", "ZUMEK.N11"}},
        {"killed while writing", [] {}, {.input = {}, .fileSizeLimit = {}, .inChild = limitFileSize}, -1,
         {"ZUMEK.A11", "ZUMEK.C11", "ZUMEK.CFG", "ZUMEK.N11"}},
    };
    for (const RunEnd& o : outcomes) {
        ScratchDir dir;
        placeSampleFiles({51, 200, 60, 8});
        o.spoil();
        const auto before = directoryState();
        const auto run = runProgram(ZUMGRADE_EXE, {}, o.options);
        if (o.status >= 0) {
            ASSERT_EQ(run.exitStatus, o.status) << o.what << run.out << run.err;
        } else {
            ASSERT_EQ(run.signal, SIGXFSZ) << o.what;
        }
        ASSERT_EQ(test::directoryEntries(), o.leftBehind) << o.what;

        // Under the run's own conditions: the same user, the same limits.
        const auto restore = runProgram(ZUMGRADE_EXE, {"--restore"}, o.options);
        EXPECT_EQ(restore.exitStatus, 0) << o.what << restore.out << restore.err;
        EXPECT_EQ(restore.err, "") << o.what;
        EXPECT_TRUE(restore.out.ends_with("\n\n  The 1.10 files are back under their names\n\n")) << o.what << restore.out;
        EXPECT_EQ(directoryState(), before) << o.what << ": not as before the run";
        // The directory converts again.
        EXPECT_EQ(runProgram(ZUMGRADE_EXE, {}, {.input = {}, .fileSizeLimit = {}, .inChild = o.status == 4 ? test::becomeNobody : std::function<void()>()})
                      .exitStatus,
                  o.status == 0 || o.status == -1 || o.status == 3 ? 0 : o.status)
            << o.what;
    }
}

// The conversion made again in memory is the run's, byte for byte, for sound and damaged files
// alike: otherwise the restore would refuse.
TEST(Restore, RecognisesTheRunsNewFilesAcrossSamplesAndDamage)
{
    for (unsigned seed = 60; seed < 66; ++seed) {
        for (const std::size_t cut : {0, 1, 7, 150}) {
            ScratchDir dir;
            placeSampleFiles({seed, 20 + seed % 7 * 30, 10 + seed % 5 * 40, seed % 9});
            for (const char* name : {"ZUMEK.CFG", "ZUMEK.ARE", "ZUMEK.NOD"}) {
                auto bytes = test::readFileBytes(name);
                bytes.resize(bytes.size() - cut);
                writeFileBytes(name, bytes);
            }
            const auto before = directoryState();
            const auto run = runProgram(ZUMGRADE_EXE);
            ASSERT_EQ(run.exitStatus, 0) << "seed " << seed << ", cut " << cut << run.err;
            const auto restore = runProgram(ZUMGRADE_EXE, {"--restore"});
            EXPECT_EQ(restore.exitStatus, 0) << "seed " << seed << ", cut " << cut << restore.err;
            EXPECT_EQ(directoryState(), before) << "seed " << seed << ", cut " << cut;
        }
    }
}

// A run killed between its renames leaves some files renamed and some not.
TEST(Restore, FinishesWhatARunKilledAtItsRenamesLeft)
{
    ScratchDir dir;
    placeSampleFiles();
    const auto before = directoryState();
    ASSERT_EQ(rename("ZUMEK.CFG", "ZUMEK.C11"), 0);
    ASSERT_EQ(rename("ZUMEK.ARE", "ZUMEK.A11"), 0);
    const auto restore = runProgram(ZUMGRADE_EXE, {"--restore"});
    EXPECT_EQ(restore.exitStatus, 0);
    EXPECT_EQ(restore.out, "  Renaming ZUMEK.A11 to ZUMEK.ARE\n  Renaming ZUMEK.C11 to ZUMEK.CFG\n\n"
                           "  The 1.10 files are back under their names\n\n");
    EXPECT_EQ(directoryState(), before);
}

// The old files come back under the names they had, here lower case, and a temporary of ours that
// a stopped run left goes.
TEST(Restore, KeepsTheNamesTheOldFilesHadAndRemovesOurTemporaries)
{
    ScratchDir dir;
    placeSampleFiles();
    for (const char* name : {"CFG", "ARE", "NOD"}) {
        const std::string lower = "zumek." + std::string(name);
        std::string lowerCase = lower;
        for (char& c : lowerCase) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        ASSERT_EQ(rename(("ZUMEK." + std::string(name)).c_str(), lowerCase.c_str()), 0);
    }
    const auto before = directoryState();
    ASSERT_EQ(runProgram(ZUMGRADE_EXE).exitStatus, 0);
    writeFileBytes(".zumgrade-zumek.are-Q1w2E3", {1, 2, 3});
    const auto restore = runProgram(ZUMGRADE_EXE, {"--restore"});
    EXPECT_EQ(restore.exitStatus, 0) << restore.err;
    EXPECT_EQ(restore.out, "  Moving zumek.cfg aside as .zumgrade-restoring-zumek.cfg\n"
                           "  Moving zumek.are aside as .zumgrade-restoring-zumek.are\n"
                           "  Moving zumek.nod aside as .zumgrade-restoring-zumek.nod\n"
                           "  Renaming ZUMEK.N11 to zumek.nod\n"
                           "  Renaming ZUMEK.A11 to zumek.are\n"
                           "  Renaming ZUMEK.C11 to zumek.cfg\n"
                           "  Removing .zumgrade-zumek.are-Q1w2E3, left behind by a run that was stopped\n"
                           "  Removing .zumgrade-restoring-zumek.cfg, the conversion of ZUMEK.C11\n"
                           "  Removing .zumgrade-restoring-zumek.are, the conversion of ZUMEK.A11\n"
                           "  Removing .zumgrade-restoring-zumek.nod, the conversion of ZUMEK.N11\n"
                           "\n  The 1.10 files are back under their names\n\n");
    EXPECT_EQ(directoryState(), before);
}

// A new file that is not what the run made of its kept file is somebody's work: it goes back under
// its name, every rename is undone, and the file is named.
TEST(Restore, RefusesAndTouchesNothingWhenANewFileWasChanged)
{
    struct Change {
        const char* file;
        const char* kept;
        void (*change)();
    };
    const Change changes[] = {
        {"ZUMEK.NOD", "ZUMEK.N11", [] {
             auto bytes = test::readFileBytes("ZUMEK.NOD");
             bytes[100] ^= 1;
             writeFileBytes("ZUMEK.NOD", bytes);
         }},
        {"ZUMEK.ARE", "ZUMEK.A11", [] {
             auto bytes = test::readFileBytes("ZUMEK.ARE");
             bytes.pop_back();
             writeFileBytes("ZUMEK.ARE", bytes);
         }},
        {"ZUMEK.CFG", "ZUMEK.C11", [] {
             auto bytes = test::readFileBytes("ZUMEK.CFG");
             bytes.push_back(0);
             writeFileBytes("ZUMEK.CFG", bytes);
         }},
    };
    for (const Change& c : changes) {
        ScratchDir dir;
        placeSampleFiles();
        ASSERT_EQ(runProgram(ZUMGRADE_EXE).exitStatus, 0);
        c.change();
        writeFileBytes(".zumgrade-ZUMEK.ARE-abcdef", {1});  // stays too: nothing at all is changed
        const auto before = directoryState();
        const auto restore = runProgram(ZUMGRADE_EXE, {"--restore"});
        EXPECT_EQ(restore.exitStatus, 1) << c.file;
        EXPECT_TRUE(restore.out.ends_with(std::string("  Moving ") + c.file + " aside as .zumgrade-restoring-" + c.file + "\n"))
            << restore.out;
        EXPECT_EQ(restore.out.find("Renaming"), std::string::npos) << restore.out;
        EXPECT_EQ(restore.err, std::string("zumgrade: ") + c.file + " is not what the run made of " + c.kept
                                   + ": it was changed after the run, or was not written by it; every rename of this restore was undone\n"
                                   + "zumgrade: if the 1.10 file is what you want, move " + c.file
                                   + " away, then run `zumgrade --restore` again\n")
            << c.file;
        EXPECT_EQ(directoryState(), before) << c.file;
    }
}

TEST(Restore, TakesTheRunsLock)
{
    ScratchDir dir;
    placeSampleFiles();
    ASSERT_EQ(runProgram(ZUMGRADE_EXE).exitStatus, 0);
    const auto before = directoryState();
    const DirectoryLock held(".");
    ASSERT_TRUE(held.held());
    const auto restore = runProgram(ZUMGRADE_EXE, {"--restore"});
    EXPECT_EQ(restore.exitStatus, 1);
    EXPECT_EQ(restore.err, "zumgrade: another run holds this directory; nothing was changed\n"
                           "zumgrade: wait until it has ended, then run `zumgrade --restore` again\n");
    EXPECT_EQ(directoryState(), before);
}

}  // namespace
}  // namespace zumgrade
