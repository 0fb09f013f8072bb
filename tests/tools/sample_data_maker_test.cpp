// The sample-data maker as a program: its command line, the directory it makes, its failures.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sample_data/old_data_set.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace zumgrade {
namespace {

using test::readFileBytes;
using test::runProgram;
using test::ScratchDir;

TEST(SampleDataMaker, WritesTheDataSetIntoADirectoryItCreates)
{
    ScratchDir scratch;
    const auto run = runProgram(SAMPLE_DATA_EXE, {"--seed", "3", "--areas", "5", "--nodes", "7", "new/set"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");

    const sample::OldDataSet set = sample::makeSampleDataSet({3, 5, 7, 6});
    EXPECT_EQ(readFileBytes("new/set/ZUMEK.CFG"), sample::oldConfigFile(set.config));
    EXPECT_EQ(readFileBytes("new/set/ZUMEK.ARE"), sample::oldAreaFile(set.areas));
    EXPECT_EQ(readFileBytes("new/set/ZUMEK.NOD"), sample::oldNodeFile(set.nodes));
}

TEST(SampleDataMaker, AnswersHelpOnStandardOutput)
{
    for (const char* option : {"--help", "-h"}) {
        const auto run = runProgram(SAMPLE_DATA_EXE, {option});
        EXPECT_EQ(run.exitStatus, 0) << option;
        EXPECT_EQ(run.out.rfind("usage: zumgrade-sample-data ", 0), 0u) << run.out;
        EXPECT_EQ(run.err, "") << option;
    }
}

TEST(SampleDataMaker, RefusesAWrongCommandLineWithTheUsage)
{
    const std::vector<std::vector<std::string>> commandLines{
        {}, {"--frobnicate", "dir"}, {"--seed", "dir"}, {"--nodes", "-1", "dir"}, {"dir", "--areas"}, {"one", "two"}};
    for (const auto& args : commandLines) {
        const auto run = runProgram(SAMPLE_DATA_EXE, args);
        const std::string shown = args.empty() ? "(none)" : args.front();
        EXPECT_EQ(run.exitStatus, 2) << shown;
        EXPECT_EQ(run.out, "") << shown;
        EXPECT_EQ(run.err.rfind("usage: zumgrade-sample-data ", 0), 0u) << shown << ": " << run.err;
    }
}

// A regular file where a directory must be, a directory where a file must be: the message names
// the path and gives the system's reason.
TEST(SampleDataMaker, TellsWhyADirectoryOrFileCannotBeMade)
{
    ScratchDir scratch;
    test::writeFileBytes("plain", {1});
    std::filesystem::create_directories("set/ZUMEK.CFG");
    struct Case {
        std::string directory;
        std::string message;
    };
    const std::vector<Case> cases{
        {"plain/set", "zumgrade-sample-data: cannot create plain/set: Not a directory\n"},
        {"plain", "zumgrade-sample-data: cannot create plain: Not a directory\n"},
        {"set", "zumgrade-sample-data: cannot write set/ZUMEK.CFG: Is a directory\n"},
    };
    for (const auto& [directory, message] : cases) {
        const auto run = runProgram(SAMPLE_DATA_EXE, {directory});
        EXPECT_EQ(run.exitStatus, 1) << directory;
        EXPECT_EQ(run.out, "") << directory;
        EXPECT_EQ(run.err, message) << directory;
    }
    EXPECT_EQ(readFileBytes("plain"), std::vector<std::uint8_t>{1});
}

}  // namespace
}  // namespace zumgrade
