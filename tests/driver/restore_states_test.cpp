// --restore, in the test process, from the states that the run, the user and earlier restores
// leave: what it does with each, what it refuses, and a new file changed while it works.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "directory_snapshots.h"
#include "platform/file_system.h"
#include "run_here.h"
#include "sample_data/old_data_set.h"
#include "support/scratch_dir.h"

namespace zumgrade {
namespace {

using test::Bytes;
using test::contents;
using test::readFileBytes;
using test::ScratchDir;
using test::takeSnapshot;
using test::writeFileBytes;
using Contents = std::map<std::string, Bytes>;

const char* const dataNames[] = {"ZUMEK.CFG", "ZUMEK.ARE", "ZUMEK.NOD"};

std::string lowerCase(std::string name)
{
    for (char& c : name) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

// Places the 1.10 files (in lower case when asked) and returns them as they stand.
Contents placeOldFiles(bool lower = false)
{
    const sample::OldDataSet set = sample::makeSampleDataSet({21, 12, 12, 3});
    const Bytes bytes[] = {sample::oldConfigFile(set.config), sample::oldAreaFile(set.areas), sample::oldNodeFile(set.nodes)};
    for (std::size_t i = 0; i < 3; ++i) {
        writeFileBytes(lower ? lowerCase(dataNames[i]) : dataNames[i], bytes[i]);
    }
    return contents(takeSnapshot());
}

// A directory converted by a run; returns the 1.10 files as they stood before it.
Contents convertedDirectory(bool lower = false)
{
    const Contents before = placeOldFiles(lower);
    const test::RunResult run = test::runHere();
    EXPECT_EQ(run.status, 0) << run.err;
    return before;
}

// From now on the `nth` call of the kind fails, counted from here.
void failFromHere(fs::Call call, unsigned nth, int error, unsigned times = 1)
{
    fs::resetFaults();
    fs::failCall(call, nth, error, times);
}

// Names and sizes, for a failure message.
std::string describe(const Contents& files)
{
    std::string text;
    for (const auto& [name, bytes] : files) {
        text += "  " + name + " (" + std::to_string(bytes.size()) + " bytes)\n";
    }
    return text;
}

void mustRename(const std::string& from, const std::string& to)
{
    ASSERT_EQ(::rename(from.c_str(), to.c_str()), 0) << from << " to " << to;
}

void mustLink(const std::string& from, const std::string& to)
{
    ASSERT_EQ(::link(from.c_str(), to.c_str()), 0) << from << " to " << to;
}

enum class After { asBeforeTheRun, asBeforeTheRestore };

struct Fixture {
    const char* what;
    // Makes the starting state in an empty directory; returns the 1.10 files as they stood
    // before the run. May set faults for the restore.
    std::function<Contents()> prepare;
    int status;
    const char* told;  // on standard error, or on standard output for status 0
    After after;
};

const Fixture fixtures[] = {
    // A failure to look is a failure: never "nothing to restore".
    {"opendir fails", [] { auto before = convertedDirectory(); failFromHere(fs::Call::openDirectory, 1, EMFILE); return before; },
     1, "cannot read this directory: Too many open files; nothing was changed", After::asBeforeTheRestore},
    {"readdir fails", [] { auto before = convertedDirectory(); failFromHere(fs::Call::readDirectory, 2, EIO); return before; },
     1, "cannot read this directory: Input/output error; nothing was changed", After::asBeforeTheRestore},
    {"stat fails", [] { auto before = convertedDirectory(); failFromHere(fs::Call::stat, 1, EACCES); return before; },
     1, "cannot look at ZUMEK.CFG and ZUMEK.C11: Permission denied; nothing was changed", After::asBeforeTheRestore},
    {"the kept configuration cannot be opened",
     [] { auto before = convertedDirectory(); failFromHere(fs::Call::open, 2, EACCES); return before; }, 1,
     "cannot read ZUMEK.C11: Permission denied; every rename of this restore was undone", After::asBeforeTheRestore},
    {"a new file cannot be read",
     [] { auto before = convertedDirectory(); failFromHere(fs::Call::read, 3, EIO); return before; }, 1,
     "Input/output error; every rename of this restore was undone", After::asBeforeTheRestore},
    // All three kept files or none.
    {"ZUMEK.N11 deleted after a conversion", [] { auto before = convertedDirectory(); ::unlink("ZUMEK.N11"); return before; }, 1,
     "ZUMEK.N11 is missing: the run's new files stand here, so ZUMEK.NOD may be one of them", After::asBeforeTheRestore},
    {"ZUMEK.A11 a directory", [] { auto before = convertedDirectory(); ::unlink("ZUMEK.A11"); ::mkdir("ZUMEK.A11", 0755); return before; },
     1, "ZUMEK.A11 is not a regular file; nothing was changed", After::asBeforeTheRestore},
    {"ZUMEK.N11 deleted after a run that wrote nothing",
     [] {
         auto before = placeOldFiles();
         mustRename("ZUMEK.CFG", "ZUMEK.C11");
         mustRename("ZUMEK.ARE", "ZUMEK.A11");
         mustRename("ZUMEK.NOD", "ZUMEK.N11");
         ::unlink("ZUMEK.N11");
         return before;
     },
     1, "ZUMEK.N11 is missing: no ZUMEK.NOD stands either", After::asBeforeTheRestore},
    {"a run cut short at its renames, ZUMEK.NOD not yet renamed",
     [] {
         auto before = placeOldFiles();
         mustRename("ZUMEK.CFG", "ZUMEK.C11");
         mustRename("ZUMEK.ARE", "ZUMEK.A11");
         return before;
     },
     0, "  Renaming ZUMEK.C11 to ZUMEK.CFG\n", After::asBeforeTheRun},
    // One file under two names, left by a link-then-unlink rename cut short.
    {"ZUMEK.CFG and ZUMEK.C11 one file",
     [] {
         auto before = placeOldFiles();
         mustLink("ZUMEK.CFG", "ZUMEK.C11");
         return before;
     },
     0, "  Removing ZUMEK.C11, a second name of ZUMEK.CFG left by a rename that was cut short\n", After::asBeforeTheRun},
    {"ZUMEK.ARE and ZUMEK.A11 one file after ZUMEK.CFG was renamed",
     [] {
         auto before = placeOldFiles();
         mustRename("ZUMEK.CFG", "ZUMEK.C11");
         mustLink("ZUMEK.ARE", "ZUMEK.A11");
         return before;
     },
     0, "  Renaming ZUMEK.C11 to ZUMEK.CFG\n", After::asBeforeTheRun},
    {"a restore cut short while renaming ZUMEK.N11 back",
     [] {
         auto before = convertedDirectory(true);
         for (const char* name : dataNames) {
             mustRename(lowerCase(name), ".zumgrade-restoring-" + lowerCase(name));
         }
         mustLink("ZUMEK.N11", "zumek.nod");
         return before;
     },
     0, "  Removing .zumgrade-restoring-zumek.cfg, the conversion of ZUMEK.C11\n", After::asBeforeTheRun},
    // Every file back under the name it had, after earlier restores that stopped part-way.
    {"a restore cut short once it had moved the new files aside",
     [] {
         auto before = convertedDirectory(true);
         for (const char* name : dataNames) {
             mustRename(lowerCase(name), ".zumgrade-restoring-" + lowerCase(name));
         }
         return before;
     },
     0, "  Renaming ZUMEK.N11 to zumek.nod\n", After::asBeforeTheRun},
    {"a restore whose renames and their undo failed",
     [] {
         auto before = convertedDirectory(true);
         failFromHere(fs::Call::renameNoReplace, 4, EIO, ~0u);  // from the first kept file on
         const test::RunResult failed = test::restoreHere();
         fs::resetFaults();
         EXPECT_EQ(failed.status, 1);
         EXPECT_NE(failed.err.find("mv -n -- .zumgrade-restoring-zumek.nod zumek.nod"), std::string::npos) << failed.err;
         return before;
     },
     0, "  Renaming ZUMEK.A11 to zumek.are\n", After::asBeforeTheRun},
    {"a new file moved aside by a restore, then edited",
     [] {
         auto before = convertedDirectory(true);
         mustRename("zumek.are", ".zumgrade-restoring-zumek.are");
         Bytes edited = readFileBytes(".zumgrade-restoring-zumek.are");
         edited[10] ^= 1;
         writeFileBytes(".zumgrade-restoring-zumek.are", edited);
         return before;
     },
     1, "zumek.are is not what the run made of ZUMEK.A11", After::asBeforeTheRestore},
};

TEST(RestoreStates, EachStartingStateEndsAsItsRowSays)
{
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.what);
        ScratchDir dir;
        fs::resetFaults();
        const Contents beforeTheRun = f.prepare();
        Contents beforeTheRestore = contents(takeSnapshot());
        const test::RunResult restore = test::restoreHere();
        fs::resetFaults();
        EXPECT_EQ(restore.status, f.status) << restore.out << restore.err;
        EXPECT_NE((f.status == 0 ? restore.out : restore.err).find(f.told), std::string::npos) << restore.out << restore.err;
        const Contents after = contents(takeSnapshot());
        if (f.after == After::asBeforeTheRun) {
            EXPECT_TRUE(after == beforeTheRun) << "now:\n" << describe(after) << "before the run:\n" << describe(beforeTheRun);
            continue;
        }
        // An edited file that a restore held goes back under the name it carries.
        if (const auto held = beforeTheRestore.find(".zumgrade-restoring-zumek.are"); held != beforeTheRestore.end()) {
            beforeTheRestore["zumek.are"] = held->second;
            beforeTheRestore.erase(held);
        }
        EXPECT_TRUE(after == beforeTheRestore) << "now:\n" << describe(after) << "before:\n" << describe(beforeTheRestore);
    }
}

// The next run finishes what a rename cut short between its link and its unlink left, and
// converts; it leaves a restore cut short for the restore to finish. The check foresees both.
TEST(RestoreStates, TheNextRunAfterARenameOrARestoreCutShort)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
        int status;
        const char* told;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"ZUMEK.CFG and ZUMEK.C11 one file", [] { placeOldFiles(); mustLink("ZUMEK.CFG", "ZUMEK.C11"); }, 0,
         "ZUMEK.CFG and ZUMEK.C11 were one file under two names",
         {"ZUMEK.A11", "ZUMEK.ARE", "ZUMEK.C11", "ZUMEK.CFG", "ZUMEK.N11", "ZUMEK.NOD"}},
        {"a restore cut short at its removals",
         [] {
             convertedDirectory();
             mustRename("ZUMEK.NOD", ".zumgrade-restoring-ZUMEK.NOD");
             for (const char* name : {"CFG", "ARE", "NOD"}) {
                 const std::string ext = name;
                 ::unlink(("ZUMEK." + ext).c_str());
                 mustRename("ZUMEK." + ext.substr(0, 1) + "11", "ZUMEK." + ext);
             }
         },
         1, "a restore was cut short here: .zumgrade-restoring-ZUMEK.NOD is left; nothing was changed",
         {".zumgrade-restoring-ZUMEK.NOD", "ZUMEK.ARE", "ZUMEK.CFG", "ZUMEK.NOD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        fs::resetFaults();
        c.prepare();
        const test::RunResult check = test::checkHere();
        EXPECT_EQ(check.status, c.status) << check.out;
        const test::RunResult run = test::runHere();
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_NE(run.err.find(c.told), std::string::npos) << run.err;
        EXPECT_EQ(test::directoryEntries(), c.after);
    }
}

// The file that the restore compared is the one it removes: an edit that lands just before a
// step, as a file exchanged for an edited copy, survives.
TEST(RestoreStates, AFileExchangedWhileTheRestoreWorksSurvives)
{
    struct Race {
        const char* what;
        fs::Call pausedBefore;  // the first call of this kind
        const char* exchanged;
        int status;
    };
    const Race races[] = {
        {"just before the first removal", fs::Call::unlink, "ZUMEK.NOD", 0},
        {"just before the first file is moved aside", fs::Call::renameNoReplace, "ZUMEK.CFG", 1},
    };
    for (const Race& race : races) {
        SCOPED_TRACE(race.what);
        ScratchDir dir;
        fs::resetFaults();
        const Contents beforeTheRun = convertedDirectory();
        Bytes edited = readFileBytes(race.exchanged);
        edited[3] ^= 1;
        writeFileBytes("edited", edited);
        bool exchanged = false;
        fs::observeCalls([&](fs::Call call, fs::When when, int) {
            if (call == race.pausedBefore && when == fs::When::before && !exchanged) {
                exchanged = true;
                ASSERT_EQ(::renameat2(AT_FDCWD, "edited", AT_FDCWD, race.exchanged, RENAME_EXCHANGE), 0);
            }
        });
        const test::RunResult restore = test::restoreHere();
        fs::observeCalls({});
        ASSERT_TRUE(exchanged);
        EXPECT_EQ(restore.status, race.status) << restore.out << restore.err;
        EXPECT_EQ(readFileBytes(race.exchanged), edited) << restore.out << restore.err;
        // What the edit took the place of is still there, under the editor's name.
        const Bytes displaced = readFileBytes("edited");
        EXPECT_TRUE(race.status != 0 || displaced == beforeTheRun.at(race.exchanged));
        EXPECT_FALSE(displaced.empty());
    }
}

}  // namespace
}  // namespace zumgrade
