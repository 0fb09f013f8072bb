// --restore after a downgrade: the 1.22P files go back while the 1.10 files are exactly what the
// downgrade made of them; from each state a downgrade, the user and earlier restores leave.
#include <stdio.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "directory_snapshots.h"
#include "support/downgrade_steps.h"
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

void mustRename(const std::string& from, const std::string& to)
{
    ASSERT_EQ(::rename(from.c_str(), to.c_str()), 0) << from << " to " << to;
}

void flipByte(const std::string& name, std::size_t at)
{
    Bytes bytes = readFileBytes(name);
    ASSERT_LT(at, bytes.size()) << name;
    bytes[at] ^= 1;
    writeFileBytes(name, bytes);
}

// A converted directory whose node file the 1.22P processor has changed since; returns it as it
// stands, which is what a restore after a downgrade gives back.
Contents usedDirectory()
{
    const sample::OldDataSet set = sample::makeSampleDataSet({21, 12, 12, 3});
    writeFileBytes("ZUMEK.CFG", sample::oldConfigFile(set.config));
    writeFileBytes("ZUMEK.ARE", sample::oldAreaFile(set.areas));
    writeFileBytes("ZUMEK.NOD", sample::oldNodeFile(set.nodes));
    const test::RunResult run = test::runHere();
    EXPECT_EQ(run.status, 0) << run.err;
    flipByte("ZUMEK.NOD", 286 + 272);  // the second node's first setting
    return contents(takeSnapshot());
}

// The 1.10 files moved aside by a downgraded restore that was stopped.
void moveDowngradedFilesAside()
{
    for (const char* name : dataNames) {
        mustRename(name, std::string(".zumgrade-restoring-downgraded-") + name);
    }
}

enum class After { asBeforeTheDowngrade, asBeforeTheRestore };

struct Fixture {
    const char* what;
    // Makes the starting state from a used directory (the current directory).
    std::function<void()> prepare;
    int status;
    const char* told;  // on standard error, or on standard output for status 0
    After after;
};

const Fixture fixtures[] = {
    {"a downgraded directory", [] { test::downgradeSteps(); }, 0,
     "  Moving ZUMEK.CFG aside as .zumgrade-restoring-downgraded-ZUMEK.CFG\n"
     "  Moving ZUMEK.ARE aside as .zumgrade-restoring-downgraded-ZUMEK.ARE\n"
     "  Moving ZUMEK.NOD aside as .zumgrade-restoring-downgraded-ZUMEK.NOD\n"
     "  Renaming ZUMEK.N22 to ZUMEK.NOD\n"
     "  Renaming ZUMEK.A22 to ZUMEK.ARE\n"
     "  Renaming ZUMEK.C22 to ZUMEK.CFG\n"
     "  Removing .zumgrade-restoring-downgraded-ZUMEK.CFG, the downgrade of ZUMEK.C22\n"
     "  Removing .zumgrade-restoring-downgraded-ZUMEK.ARE, the downgrade of ZUMEK.A22\n"
     "  Removing .zumgrade-restoring-downgraded-ZUMEK.NOD, the downgrade of ZUMEK.N22\n"
     "\n  The 1.22P files are back under their names\n",
     After::asBeforeTheDowngrade},
    // The interrupted states of a downgrade: each comes back to the whole 1.22P directory.
    {"a downgrade cut short after renaming ZUMEK.CFG", [] { test::downgradeSteps(1); }, 0,
     "  Renaming ZUMEK.C22 to ZUMEK.CFG\n\n  The 1.22P files are back", After::asBeforeTheDowngrade},
    {"a downgrade cut short after its renames", [] { test::downgradeSteps(3); }, 0, "  Renaming ZUMEK.N22 to ZUMEK.NOD\n",
     After::asBeforeTheDowngrade},
    {"a downgrade cut short after writing ZUMEK.CFG", [] { test::downgradeSteps(4); }, 0,
     "  Removing .zumgrade-restoring-downgraded-ZUMEK.CFG, the downgrade of ZUMEK.C22\n", After::asBeforeTheDowngrade},
    // Earlier restores that stopped part-way: the names they hold tell the direction, also once
    // the 1.22P configuration is back under its name.
    {"a restore cut short once it had moved the 1.10 files aside",
     [] {
         test::downgradeSteps();
         moveDowngradedFilesAside();
     },
     0, "  Renaming ZUMEK.C22 to ZUMEK.CFG\n", After::asBeforeTheDowngrade},
    {"a restore cut short once ZUMEK.CFG was back",
     [] {
         test::downgradeSteps();
         moveDowngradedFilesAside();
         for (const char* ext : {"NOD", "ARE", "CFG"}) {
             mustRename(std::string("ZUMEK.") + ext[0] + "22", std::string("ZUMEK.") + ext);
         }
     },
     0, "  Removing .zumgrade-restoring-downgraded-ZUMEK.NOD, the downgrade of ZUMEK.NOD\n", After::asBeforeTheDowngrade},
    // What the restore must not remove.
    {"ZUMEK.ARE changed after the downgrade",
     [] {
         test::downgradeSteps();
         flipByte("ZUMEK.ARE", 7);
     },
     1, "ZUMEK.ARE is not what the downgrade made of ZUMEK.A22: it was changed after the downgrade", After::asBeforeTheRestore},
    {"ZUMEK.C11 changed after the downgrade, in a word that only it holds",
     [] {
         test::downgradeSteps();
         flipByte("ZUMEK.C11", 4);  // the first of the three words behind the version numbers
     },
     1, "ZUMEK.CFG is not what the downgrade made of ZUMEK.C22", After::asBeforeTheRestore},
    {"ZUMEK.A22 deleted after the downgrade",
     [] {
         test::downgradeSteps();
         ::unlink("ZUMEK.A22");
     },
     1, "ZUMEK.A22 is missing: the files the downgrade wrote stand here, so ZUMEK.ARE may be one of them",
     After::asBeforeTheRestore},
    {"files held by restores of both directions",
     [] {
         test::downgradeSteps();
         mustRename("ZUMEK.NOD", ".zumgrade-restoring-downgraded-ZUMEK.NOD");
         mustRename("ZUMEK.ARE", ".zumgrade-restoring-ZUMEK.ARE");
     },
     1, "files held aside by restores of both directions stand here", After::asBeforeTheRestore},
};

TEST(RestoreDowngraded, EachStartingStateEndsAsItsRowSays)
{
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.what);
        ScratchDir dir;
        fs::resetFaults();
        const Contents beforeTheDowngrade = usedDirectory();
        f.prepare();
        const Contents beforeTheRestore = contents(takeSnapshot());
        const test::RunResult restore = test::restoreHere();
        EXPECT_EQ(restore.status, f.status) << restore.out << restore.err;
        EXPECT_NE((f.status == 0 ? restore.out : restore.err).find(f.told), std::string::npos) << restore.out << restore.err;
        const Contents after = contents(takeSnapshot());
        EXPECT_TRUE(after == (f.after == After::asBeforeTheDowngrade ? beforeTheDowngrade : beforeTheRestore))
            << restore.out << restore.err;
    }
}

// Without the kept 1.10 files the downgrade fills what the 1.22P layout has no place for with
// zeros, and the restore compares with exactly that.
TEST(RestoreDowngraded, WorksWithoutTheKept110Files)
{
    ScratchDir dir;
    usedDirectory();
    for (const char* kept : {"ZUMEK.C11", "ZUMEK.A11", "ZUMEK.N11"}) {
        ASSERT_EQ(::unlink(kept), 0);
    }
    const Contents before = contents(takeSnapshot());
    test::downgradeSteps();
    const test::RunResult restore = test::restoreHere();
    EXPECT_EQ(restore.status, 0) << restore.out << restore.err;
    EXPECT_TRUE(contents(takeSnapshot()) == before) << restore.out;
}

// A directory upgraded again after a downgrade (its first kept files moved away to free the
// names) holds 1.22P under ZUMEK.CFG: the restore then undoes that upgrade and leaves the
// downgrade's kept names alone. So it does when that run was cut short once it had renamed
// ZUMEK.CFG, which the area and node files beside their .A22 and .N22 files tell.
TEST(RestoreDowngraded, ADirectoryUpgradedAgainGoesBackToTheDowngradedFiles)
{
    const std::function<void()> upgrades[] = {[] { ASSERT_EQ(test::runHere().status, 0); },
                                              [] { mustRename("ZUMEK.CFG", "ZUMEK.C11"); }};
    for (const auto& upgrade : upgrades) {
        ScratchDir dir;
        usedDirectory();
        test::downgradeSteps();
        for (const char* kept : {"ZUMEK.C11", "ZUMEK.A11", "ZUMEK.N11"}) {
            mustRename(kept, std::string("first-") + kept);
        }
        const Contents downgraded = contents(takeSnapshot());
        upgrade();
        const test::RunResult restore = test::restoreHere();
        EXPECT_EQ(restore.status, 0) << restore.out << restore.err;
        EXPECT_NE(restore.out.find("  Renaming ZUMEK.C11 to ZUMEK.CFG\n"), std::string::npos) << restore.out;
        EXPECT_NE(restore.out.find("The 1.10 files are back"), std::string::npos) << restore.out;
        EXPECT_TRUE(contents(takeSnapshot()) == downgraded);
    }
}

}  // namespace
}  // namespace zumgrade
