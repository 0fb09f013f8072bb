// The built program with options, and its reasons on standard error for every stop: standard
// output as the run writes it, the status, and the directory afterwards.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "directory_state.h"
#include "run_output.h"
#include "support/run_program.h"

namespace zumgrade {
namespace {

using test::directoryState;
using test::placeSampleFiles;
using test::readFileBytes;
using test::runProgram;
using test::ScratchDir;
using test::writeFileBytes;
using test::directoryEntries;
using Names = std::vector<std::string>;

const std::string hint = "Try 'zumgrade --help' for more information.\n";
const std::string converting =
    "  Converting old configuration file\n  Converting old area database\n  Converting old nodes database\n";
const std::string completeRun = test::banner() + test::renamingCfg + test::renamingAre + test::renamingNod + converting
                                + "\n  Conversion Sucessful\n\n";

TEST(CommandLine, HelpAndVersionTouchNothing)
{
    ScratchDir dir;
    placeSampleFiles();
    const auto before = directoryState();
    // Help answers whatever else is given with it.
    for (const std::vector<std::string>& args : {Names{"-h"}, Names{"--help"}, Names{"--check", "--help"}}) {
        const auto run = runProgram(ZUMGRADE_EXE, args);
        EXPECT_EQ(run.exitStatus, 0) << args.back();
        EXPECT_TRUE(run.out.starts_with("Usage: zumgrade [-C DIR]\n")) << run.out;
        EXPECT_NE(run.out.find("--restore"), std::string::npos);
        EXPECT_EQ(run.err, "");
    }
    for (const char* option : {"-V", "--version"}) {
        const auto run = runProgram(ZUMGRADE_EXE, {option});
        EXPECT_EQ(run.exitStatus, 0) << option;
        EXPECT_EQ(run.out, "zumgrade 1.22P\n") << option;
        EXPECT_EQ(run.err, "") << option;
    }
    EXPECT_EQ(directoryState(), before);
}

TEST(CommandLine, AWrongOptionIsAUsageErrorAndTouchesNothing)
{
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--bogus"}, "zumgrade: unrecognized option '--bogus'\n"},
        {{"--bogus=1"}, "zumgrade: unrecognized option '--bogus'\n"},
        {{"-x"}, "zumgrade: unrecognized option '-x'\n"},
        {{"-nx"}, "zumgrade: unrecognized option '-x'\n"},
        {{"ignored", "-q"}, "zumgrade: unrecognized option '-q'\n"},
        {{"-C"}, "zumgrade: option '-C' requires an argument\n"},
        {{"--directory"}, "zumgrade: option '--directory' requires an argument\n"},
        {{"--check", "--restore"}, "zumgrade: --check and --restore cannot be used together\n"},
        {{"--json"}, "zumgrade: --json goes with --check\n"},
    };
    ScratchDir dir;
    placeSampleFiles();
    const auto before = directoryState();
    for (const Case& c : cases) {
        const auto run = runProgram(ZUMGRADE_EXE, c.args);
        EXPECT_EQ(run.exitStatus, 64) << c.args[0];
        EXPECT_EQ(run.out, "") << c.args[0];
        EXPECT_EQ(run.err, c.error + hint) << c.args[0];
        EXPECT_EQ(directoryState(), before) << c.args[0];
    }
}

// Arguments that are not options are ignored, and -C works elsewhere: standard output as the run
// without arguments writes it, and the same files.
TEST(CommandLine, OtherArgumentsAreIgnoredAndDirectoryChangesWhereTheRunWorks)
{
    ScratchDir dir;
    ASSERT_EQ(mkdir("plain", 0755), 0);
    ASSERT_EQ(mkdir("with-args", 0755), 0);
    ASSERT_EQ(mkdir("elsewhere", 0755), 0);
    for (const char* sub : {"plain", "with-args", "elsewhere"}) {
        ASSERT_EQ(chdir(sub), 0);
        placeSampleFiles();
        ASSERT_EQ(chdir(".."), 0);
    }
    ASSERT_EQ(chdir("plain"), 0);
    const auto plain = runProgram(ZUMGRADE_EXE);
    ASSERT_EQ(chdir("../with-args"), 0);
    const auto withArgs = runProgram(ZUMGRADE_EXE, {"now", "-"});
    ASSERT_EQ(chdir(".."), 0);
    const auto elsewhere = runProgram(ZUMGRADE_EXE, {"-C", "elsewhere"});

    EXPECT_EQ(plain.exitStatus, 0);
    EXPECT_EQ(plain.out, completeRun);
    EXPECT_EQ(plain.err, "");
    for (const auto* run : {&withArgs, &elsewhere}) {
        EXPECT_EQ(run->exitStatus, 0);
        EXPECT_EQ(run->out, plain.out);
        EXPECT_EQ(run->err, "");
    }
    EXPECT_EQ(directoryState("with-args"), directoryState("plain"));
    EXPECT_EQ(directoryState("elsewhere"), directoryState("plain"));
    EXPECT_EQ(directoryEntries(), (Names{"elsewhere", "plain", "with-args"}));

    const auto missing = runProgram(ZUMGRADE_EXE, {"--directory=nowhere"});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "zumgrade: cannot enter nowhere: No such file or directory; nothing was changed\n");
}

// Each rename that fails says why and what to do; standard output is the run's, and the
// directory is as it was.
TEST(CommandLine, EveryRenameFailureTellsItsCauseAndTheNextStep)
{
    struct Case {
        const char* what;
        void (*arrange)();
        std::string stdoutTail;
        std::string err;
    };
    const Case cases[] = {
        {"missing", [] { ASSERT_EQ(unlink("ZUMEK.NOD"), 0); },
         test::renamingCfg + test::renamingAre + test::renamingNod + "  ERROR : Cannot rename ZUMEK.NOD\n\n",
         "zumgrade: cannot rename ZUMEK.NOD to ZUMEK.N11: ZUMEK.NOD is missing\n"
         "zumgrade: run zumgrade where ZUMEK.CFG, ZUMEK.ARE and ZUMEK.NOD are, or name that directory with -C\n"},
        {"kept name taken", [] { writeFileBytes("ZUMEK.A11", {1, 2, 3}); },
         test::renamingCfg + test::renamingAre + "  ERROR : Cannot rename ZUMEK.ARE\n\n",
         "zumgrade: cannot rename ZUMEK.ARE to ZUMEK.A11: ZUMEK.A11 already exists\n"
         "zumgrade: this directory was converted before, or a run was cut short: `zumgrade --check` tells which\n"},
        {"case twins", [] { writeFileBytes("zumek.cfg", {1}); },
         test::renamingCfg + "  ERROR : Cannot rename ZUMEK.CFG\n\n",
         "zumgrade: cannot rename ZUMEK.CFG to ZUMEK.C11: ZUMEK.CFG and zumek.cfg differ only in case\n"
         "zumgrade: keep the one that holds the data under that name, move the other away, then run zumgrade again\n"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        placeSampleFiles();
        c.arrange();
        const auto before = directoryState();
        const auto run = runProgram(ZUMGRADE_EXE);
        EXPECT_EQ(run.exitStatus, 1) << c.what;
        EXPECT_EQ(run.out, test::banner() + c.stdoutTail) << c.what;
        EXPECT_EQ(run.err, c.err) << c.what;
        EXPECT_EQ(directoryState(), before) << c.what;
    }
}

// As root every rename is allowed, so the child gives up root first.
TEST(CommandLine, ARenameWithoutPermissionSaysSo)
{
    ScratchDir dir;
    placeSampleFiles();
    ASSERT_EQ(chmod(".", 0555), 0);
    const auto run = runProgram(ZUMGRADE_EXE, {}, {.input = {}, .fileSizeLimit = {}, .inChild = test::becomeNobody});
    chmod(".", 0755);
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_EQ(run.err, "zumgrade: cannot rename ZUMEK.CFG to ZUMEK.C11: no permission to rename files in this directory\n"
                       "zumgrade: run zumgrade as the user who owns the directory, or give that user write permission on it\n");
}

// After statuses 2, 3 and 4 standard error tells where the files stand and how to go back.
TEST(CommandLine, AStopAfterTheRenamesTellsWhereTheFilesStandAndHowToGoBack)
{
    {
        ScratchDir dir;
        const auto set = placeSampleFiles();
        auto config = sample::oldConfigFile(set.config);
        config[2] = 7;  // minor number 7: not the 1.10 layout
        writeFileBytes("ZUMEK.CFG", config);
        const auto run = runProgram(ZUMGRADE_EXE);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_TRUE(run.out.ends_with("  Converting old configuration file\n  Config version numbers (1.8) wrong\n"
                                      "  WARNING : Could not load old configuration properly\n"))
            << run.out;
        EXPECT_EQ(run.err, "zumgrade: the 1.10 files now stand as ZUMEK.C11, ZUMEK.A11 and ZUMEK.N11; no new file was written\n"
                           "zumgrade: `zumgrade --restore` puts the 1.10 files back under their names\n");
    }
    {
        ScratchDir dir;
        placeSampleFiles({42, 200, 40, 8});
        const auto run = runProgram(ZUMGRADE_EXE, {}, {.input = {}, .fileSizeLimit = 20000, .inChild = {}});
        EXPECT_EQ(run.exitStatus, 3);
        EXPECT_TRUE(run.out.ends_with("  ERROR : Cannot write ZUMEK.ARE\n  File too large\n\n")) << run.out;
        EXPECT_EQ(run.err, "zumgrade: the 1.10 files now stand as ZUMEK.C11, ZUMEK.A11 and ZUMEK.N11; "
                           "the new ZUMEK.CFG is in place, ZUMEK.ARE and ZUMEK.NOD were not written\n"
                           "zumgrade: `zumgrade --restore` puts the 1.10 files back under their names\n");
    }
}

// Damage that the conversion goes over is told on standard error; the status is the run's.
TEST(CommandLine, DamageConvertedAnywayIsToldWithCounts)
{
    struct Case {
        const char* what;
        void (*damage)(const sample::OldDataSet&);
        std::string err;
    };
    const Case cases[] = {
        {"configuration shorter than its record",
         [](const sample::OldDataSet& set) {
             auto bytes = sample::oldConfigFile(set.config);
             bytes.resize(3000);
             writeFileBytes("ZUMEK.CFG", bytes);
         },
         "zumgrade: warning: ZUMEK.C11: the file ends inside the configuration record; the fields it does not hold were "
         "converted as empty\n"},
        {"configuration with bytes behind its chain",
         [](const sample::OldDataSet& set) {
             auto bytes = sample::oldConfigFile(set.config);
             bytes.insert(bytes.end(), 5, 0xEE);
             writeFileBytes("ZUMEK.CFG", bytes);
         },
         "zumgrade: warning: ZUMEK.C11: 5 bytes at the end make no whole record and were dropped\n"},
        {"last area cut short",
         [](const sample::OldDataSet& set) {
             auto bytes = sample::oldAreaFile(set.areas);
             const std::size_t lastListEnd = bytes.size() - 1 - 21 * set.areas.back().links.size();
             bytes.resize(lastListEnd - 100);  // inside the last record, after its tag
             writeFileBytes("ZUMEK.ARE", bytes);
         },
         "zumgrade: warning: ZUMEK.A11: 1 record cut short by the end of the file, converted with the bytes it holds\n"},
        {"area list without its end",
         [](const sample::OldDataSet& set) {
             auto bytes = sample::oldAreaFile(set.areas);
             bytes.pop_back();
             writeFileBytes("ZUMEK.ARE", bytes);
         },
         "zumgrade: warning: ZUMEK.A11: a list ends with the file, without its end marker; the entries read whole were kept\n"},
        {"nodes with stray bytes",
         [](const sample::OldDataSet& set) {
             auto bytes = sample::oldNodeFile(set.nodes);
             bytes.insert(bytes.end(), 7, 0x11);
             writeFileBytes("ZUMEK.NOD", bytes);
         },
         "zumgrade: warning: ZUMEK.N11: 7 bytes at the end make no whole record and were dropped\n"},
        {"last node cut short",
         [](const sample::OldDataSet& set) {
             auto bytes = sample::oldNodeFile(set.nodes);
             bytes.resize(bytes.size() - 30);
             writeFileBytes("ZUMEK.NOD", bytes);
         },
         "zumgrade: warning: ZUMEK.N11: 1 record cut short by the end of the file, converted with the bytes it holds\n"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const auto set = placeSampleFiles();
        c.damage(set);
        const auto run = runProgram(ZUMGRADE_EXE);
        EXPECT_EQ(run.exitStatus, 0) << c.what;
        EXPECT_EQ(run.out, completeRun) << c.what;
        EXPECT_EQ(run.err, c.err) << c.what;
    }
}

}  // namespace
}  // namespace zumgrade
