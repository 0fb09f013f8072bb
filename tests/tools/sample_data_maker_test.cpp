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
    // Neither new nor new/set exists in the fresh scratch directory, so the program has to create
    // both levels of the path.
    const auto run = runProgram(SAMPLE_DATA_EXE, {"--seed", "3", "--areas", "5", "--nodes", "7", "new/set"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");

    // The first three numbers repeat --seed, --areas and --nodes from the command line. The fourth
    // has no option there, so the files match only if the program itself takes 6 when it is not
    // told.
    const sample::OldDataSet set = sample::makeSampleDataSet({3, 5, 7, 6});
    EXPECT_EQ(readFileBytes("new/set/ZUMEK.CFG"), sample::oldConfigFile(set.config));
    EXPECT_EQ(readFileBytes("new/set/ZUMEK.ARE"), sample::oldAreaFile(set.areas));
    EXPECT_EQ(readFileBytes("new/set/ZUMEK.NOD"), sample::oldNodeFile(set.nodes));
}

// Every argument list gives its status and says its first line on its stream, the other stream
// staying empty; then again with standard output on /dev/full: what it writes there is lost,
// which standard error tells and status 1.
TEST(SampleDataMaker, EveryArgumentListGivesItsStatusOnItsStreamAlsoWhenTheOutputIsLost)
{
    // The stream on which firstLine is expected; with none, both streams must stay empty.
    enum class Stream { out, err, none };
    struct Case {
        std::vector<std::string> args;
        int status;
        Stream stream;
        std::string firstLine;
    };
    const std::string hint = "Try 'zumgrade-sample-data --help' for more information.";
    // Begins with the quote that closes the option's name: "'--seed" + count reads '--seed': give
    // a whole number from 0 to 100000000.
    const std::string count = "': give a whole number from 0 to 100000000";
    // The bad numbers lie just outside the range, -1 and 100000001. In "--seed dir" the option
    // takes dir as its value, so the complaint is about the number and not about a missing
    // operand.
    const Case cases[] = {
        {{"--seed=4", "--links", "2", "set"}, 0, Stream::none, ""},
        {{"--help"}, 0, Stream::out, "Usage: zumgrade-sample-data [OPTION]... DIRECTORY"},
        {{"-h"}, 0, Stream::out, "Usage: zumgrade-sample-data [OPTION]... DIRECTORY"},
        {{"--version"}, 0, Stream::out, "zumgrade-sample-data (Zumgrade) 1.22P"},
        {{}, 64, Stream::err, "zumgrade-sample-data: missing the DIRECTORY operand"},
        {{"one", "two"}, 64, Stream::err, "zumgrade-sample-data: extra operand 'two'"},
        {{"--frobnicate", "dir"}, 64, Stream::err, "zumgrade-sample-data: unrecognized option '--frobnicate'"},
        {{"-x", "dir"}, 64, Stream::err, "zumgrade-sample-data: unrecognized option '-x'"},
        {{"--force=yes", "dir"}, 64, Stream::err, "zumgrade-sample-data: option '--force' doesn't allow an argument"},
        {{"dir", "--areas"}, 64, Stream::err, "zumgrade-sample-data: option '--areas' requires an argument"},
        {{"--seed", "dir"}, 64, Stream::err, "zumgrade-sample-data: invalid argument 'dir' for '--seed" + count},
        {{"--nodes", "-1", "dir"}, 64, Stream::err, "zumgrade-sample-data: invalid argument '-1' for '--nodes" + count},
        {{"--links=100000001", "dir"}, 64, Stream::err,
         "zumgrade-sample-data: invalid argument '100000001' for '--links" + count},
    };
    for (const Case& c : cases) {
        // An empty argument list has no args[0] to show.
        const std::string shown = c.args.empty() ? "(no arguments)" : c.args[0];
        SCOPED_TRACE(shown);
        for (const bool lost : {false, true}) {
            // Each run needs its own directory: the first case writes a data set into set, and its
            // second run would find those files there and be refused.
            ScratchDir scratch;
            const auto run = runProgram(SAMPLE_DATA_EXE, c.args,
                                        {.input = {}, .fileSizeLimit = {},
                                         .inChild = lost ? test::standardOutputLost(test::LostOutput::full) : nullptr});
            // Only the cases that print on standard output change when it is lost: their status 0
            // becomes 1. The usage errors and the silent case write nothing there, so they must
            // pass the same checks as in the normal run.
            if (lost && c.stream == Stream::out) {
                EXPECT_EQ(run.exitStatus, 1);
                EXPECT_EQ(run.err, "zumgrade-sample-data: cannot write the output: " +
                                       test::lostOutputReason(test::LostOutput::full) + "\n");
                continue;
            }
            EXPECT_EQ(run.exitStatus, c.status);
            // For the stream that is meant to speak this compares "" with "" and passes; its text
            // is checked below.
            EXPECT_EQ(c.stream == Stream::out ? "" : run.out, "");  // the other streams stay empty
            EXPECT_EQ(c.stream == Stream::err ? "" : run.err, "");
            // With Stream::none this reads standard error, just checked to be empty, so there are
            // no lines and "" is compared with the empty firstLine.
            const auto said = test::linesOf(c.stream == Stream::out ? run.out : run.err);
            EXPECT_EQ(said.empty() ? "" : said[0], c.firstLine);
            // A usage error prints exactly two lines and is found before anything is made: with
            // "one" and "two", not even the directory one may appear.
            if (c.status == 64) {
                EXPECT_EQ(run.err, c.firstLine + "\n" + hint + "\n");
                EXPECT_TRUE(test::directoryEntries().empty());
            }
        }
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
        std::vector<std::string> args;
        std::string message;
    };
    // In the first case the parent is a regular file, in the second the directory itself is. In
    // the third, --force makes the program remove the old ZUMEK.CFG first, which fails because
    // that name is a directory.
    const std::vector<Case> cases{
        {{"plain/set"}, "zumgrade-sample-data: cannot create plain/set: Not a directory\n"},
        {{"plain"}, "zumgrade-sample-data: cannot create plain: Not a directory\n"},
        {{"--force", "set"}, "zumgrade-sample-data: cannot remove set/ZUMEK.CFG: Is a directory\n"},
    };
    for (const auto& [args, message] : cases) {
        const auto run = runProgram(SAMPLE_DATA_EXE, args);
        // The path is the last argument in each case, also behind --force, so it tells the cases
        // apart in a failure.
        EXPECT_EQ(run.exitStatus, 1) << args.back();
        EXPECT_EQ(run.out, "") << args.back();
        EXPECT_EQ(run.err, message) << args.back();
    }
    // The failed attempts must not have emptied or replaced the file that stood in the way.
    EXPECT_EQ(readFileBytes("plain"), std::vector<std::uint8_t>{1});
}

// A directory that holds any of the six data files, in any case, is refused and left as it was;
// --force removes them all and writes the set.
TEST(SampleDataMaker, NeverReplacesADataFileUnlessForced)
{
    // Each name is tried alone, so a single data file must be enough for a refusal, and the
    // message has to spell it as it is on disk.
    for (const char* name : {"ZUMEK.CFG", "zumek.are", "Zumek.Nod", "ZUMEK.C11", "zumek.a11", "ZUMEK.n11"}) {
        SCOPED_TRACE(name);
        ScratchDir scratch;
        std::filesystem::create_directory("set");
        test::writeFileBytes(std::string("set/") + name, {7, 7});
        // Not a data file: it must be missing from the message and survive --force.
        test::writeFileBytes("set/NOTES", {1});
        const auto refused = runProgram(SAMPLE_DATA_EXE, {"set"});
        EXPECT_EQ(refused.exitStatus, 1);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err, std::string("zumgrade-sample-data: set already holds data files (") + name +
                                   "); nothing was written\n"
                                   "zumgrade-sample-data: give another directory, or --force to replace them\n");
        EXPECT_EQ(test::directoryEntries("set"), (std::vector<std::string>{"NOTES", name}));
        EXPECT_EQ(readFileBytes(std::string("set/") + name), (std::vector<std::uint8_t>{7, 7}));

        const auto forced = runProgram(SAMPLE_DATA_EXE, {"-f", "set"});
        EXPECT_EQ(forced.exitStatus, 0) << forced.err;
        EXPECT_EQ(forced.err, "");
        // Only three files are written, so an old ZUMEK.C11 has to disappear without a successor,
        // and zumek.are must not remain beside the new ZUMEK.ARE.
        EXPECT_EQ(test::directoryEntries("set"), (std::vector<std::string>{"NOTES", "ZUMEK.ARE", "ZUMEK.CFG", "ZUMEK.NOD"}));
        // Without options the program must use the same defaults as an empty argument to
        // makeSampleDataSet.
        EXPECT_EQ(readFileBytes("set/ZUMEK.CFG"), sample::oldConfigFile(sample::makeSampleDataSet({}).config));
    }
}

}  // namespace
}  // namespace zumgrade
