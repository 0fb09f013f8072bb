// Directories whose files are of the other layout, mixed, damaged or no data file at all: the run
// refuses a file that is positively of the 1.22P layout and converts a merely damaged one, with its
// reasons on standard error; --check predicts the run's status; zumdump shows each file in the
// layout its content tells.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "directory_state.h"
#include "run_output.h"
#include "support/run_program.h"

namespace zumgrade {
namespace {

using test::placeSampleFiles;
using test::readFileBytes;
using test::runProgram;
using test::ScratchDir;
using test::writeFileBytes;
using Bytes = std::vector<std::uint8_t>;

// A run that reads its configuration prints these three lines even when it then stops at the node
// file. A run refused at the configuration ends after the first of them, so its expected text is
// spelled out separately.
const std::string converting = "  Converting old configuration file\n  Converting old area database\n"
                               "  Converting old nodes database\n";
// The renaming lines come before any converting, so even a run that fails starts with this text.
// That is why the errors of a run speak of ZUMEK.C11, ZUMEK.A11 and ZUMEK.N11.
const std::string startOfRun = test::banner() + test::renamingCfg + test::renamingAre + test::renamingNod;
// Compared byte for byte with the whole of standard output, spelling included. A run that merely
// drops damaged bytes must print the same text, since its warnings go to standard error.
const std::string success = startOfRun + converting + "\n  Conversion Sucessful\n\n";

// Figures in the expected texts depend on this size: the old node file has 46 records of 98 bytes,
// 4508 in all, and the converted one 40 records of 286 bytes, 11440 in all. A change here means
// working out those offsets and record numbers again.
const sample::SampleSize size{41, 12, 40, 4};

// The three files of the same data set after a conversion, made once.
struct ConvertedFiles {
    Bytes config, areas, nodes;
};

const ConvertedFiles& convertedFiles()
{
    // The static local runs the conversion on the first call, and later callers share the bytes.
    // They are held in memory, so they do not depend on the scratch directory in which they were
    // made.
    static const ConvertedFiles files = [] {
        ScratchDir dir;
        placeSampleFiles(size);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to
        // return one. After a failed run the files are still read, and the size check in the
        // layout test then stops that test.
        EXPECT_EQ(runProgram(ZUMGRADE_EXE).exitStatus, 0);
        // The run has moved the old files to other names, so these names now hold the new layout.
        return ConvertedFiles{readFileBytes("ZUMEK.CFG"), readFileBytes("ZUMEK.ARE"), readFileBytes("ZUMEK.NOD")};
    }();
    return files;
}

// The same seed gives the same bytes on every run and platform, so expected offsets can be written
// down and two directories can be filled alike.
Bytes randomBytes(std::size_t count, std::uint32_t seed)
{
    Bytes bytes(count);
    for (auto& b : bytes) {
        // Unsigned 32-bit arithmetic wraps around, which is well defined and part of the
        // generator.
        seed = seed * 1103515245 + 12345;
        // Takes bits 16 to 23, as the low bits of such a generator repeat after short periods.
        // Seed 1 becomes 1103527590, shifted 16838, so the first byte is 198.
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    return bytes;
}

// Works on its own copy, so the shared converted files stay whole. The count must not exceed the
// size, or the unsigned subtraction wraps to a huge length.
Bytes cutShort(Bytes bytes, std::size_t by)
{
    bytes.resize(bytes.size() - by);
    return bytes;
}

struct Row {
    std::string what;
    std::function<void()> arrange;  // in a directory of the 1.10 sample data set
    int status;                     // of the run, and so of --check
    std::string reason;             // the run's first line on standard error; empty: none at all
    std::string verdict;            // the start of --check's verdict line
    const char* dumped;             // the file zumdump is shown
    std::string dumpedLayout;
    // Zero for a file that reads whole, 1 for a damaged or empty one in these rows. In both cases
    // zumdump must still print JSON that names a layout.
    int dumpStatus;
};

std::vector<Row> rows()
{
    // The lambdas below run after this function has returned. Capturing by reference still holds,
    // because this name refers to the static object and not to a local one.
    const ConvertedFiles& converted = convertedFiles();
    const std::string refusedNodes = "zumgrade: ZUMEK.N11 holds a node database of the 1.22P layout, not 1.10: 40 records of 286 "
                                     "bytes fill it whole and stand in ascending address order without repeats";
    // Worked figures for the node rows: 5000 random bytes are 51 records of 98 and 2 left over,
    // hence offset 4998 and node 52. Cutting 50 from 4508 leaves 4458, which is 45 records and 48
    // bytes, hence offset 4410 and node 46. Cutting 100 from the converted 11440 leaves 11340, no
    // multiple of 286, so the file is not positively of the 1.22P layout and is converted as 1.10.
    return {
        {"the 1.10 layout", [] {}, 0, "", "zumgrade would convert this directory\n", "ZUMEK.NOD", "1.10", 0},
        {"a configuration of the 1.22P layout", [&] { writeFileBytes("ZUMEK.CFG", converted.config); }, 2,
         "zumgrade: ZUMEK.C11 holds a configuration of layout version 1.3, the 1.22P layout, not 1.10",
         "zumgrade would stop with status 2 because ZUMEK.CFG holds a configuration of layout version 1.3", "ZUMEK.CFG",
         "1.22P", 0},
        // The two area layouts differ only in bytes the conversion does not carry: the configuration
        // beside it makes the file one of the 1.10 layout, and it converts.
        {"an area file of the 1.22P layout", [&] { writeFileBytes("ZUMEK.ARE", converted.areas); }, 0, "",
         "zumgrade would convert this directory\n", "ZUMEK.ARE", "1.10", 0},
        {"a node file of the 1.22P layout", [&] { writeFileBytes("ZUMEK.NOD", converted.nodes); }, 4, refusedNodes,
         "zumgrade would stop with status 4 because ZUMEK.NOD holds a node database of the 1.22P layout", "ZUMEK.NOD",
         "1.22P", 0},
        {"areas and nodes of a converted installation", [&] {
             // The configuration stays the 1.10 one, so the areas pass as 1.10 and the run gets as
             // far as the nodes before it stops.
             writeFileBytes("ZUMEK.ARE", converted.areas);
             writeFileBytes("ZUMEK.NOD", converted.nodes);
         },
         4, refusedNodes, "zumgrade would stop with status 4 because ZUMEK.NOD holds", "ZUMEK.NOD", "1.22P", 0},
        {"a configuration of random bytes", [] { writeFileBytes("ZUMEK.CFG", randomBytes(6000, 1)); }, 2,
         "zumgrade: ZUMEK.C11 holds a configuration of version numbers", "zumgrade would stop with status 2 because",
         "ZUMEK.CFG", "1.22P", 1},
        {"an area file of random bytes", [] { writeFileBytes("ZUMEK.ARE", randomBytes(6000, 2)); }, 0,
         "zumgrade: warning: ZUMEK.A11: at offset ", "zumgrade would convert this directory, dropping ", "ZUMEK.ARE", "1.10",
         1},
        {"a node file of random bytes", [] { writeFileBytes("ZUMEK.NOD", randomBytes(5000, 3)); }, 0,
         "zumgrade: warning: ZUMEK.N11: at offset 4998, node 52: 2 bytes at the end make no whole node record",
         "zumgrade would convert this directory, dropping 2 bytes at the end of ZUMEK.NOD", "ZUMEK.NOD", "1.10", 1},
        {"a node file cut short", [] { writeFileBytes("ZUMEK.NOD", cutShort(readFileBytes("ZUMEK.NOD"), 50)); }, 0,
         "zumgrade: warning: ZUMEK.N11: at offset 4410, node 46: node record cut short: 48 of 98 bytes",
         "zumgrade would convert this directory, dropping the missing end of a record cut short in ZUMEK.NOD", "ZUMEK.NOD",
         "1.10", 1},
        {"a converted node file cut short", [&] { writeFileBytes("ZUMEK.NOD", cutShort(converted.nodes, 100)); }, 0,
         "zumgrade: warning: ZUMEK.N11: at offset ", "zumgrade would convert this directory, dropping ", "ZUMEK.NOD", "1.10",
         1},
        {"an empty node file", [] { writeFileBytes("ZUMEK.NOD", {}); }, 0, "", "zumgrade would convert this directory\n",
         "ZUMEK.NOD", "1.10", 0},
        {"an empty configuration", [] { writeFileBytes("ZUMEK.CFG", {}); }, 2,
         "zumgrade: ZUMEK.C11 is no configuration of the 1.10 layout: it is empty",
         "zumgrade would stop with status 2 because ZUMEK.CFG is no configuration of the 1.10 layout: it is empty",
         "ZUMEK.CFG", "1.22P", 1},
    };
}

TEST(FileLayout, TheRunRefusesTheOtherLayoutAndCheckAndZumdumpAgree)
{
    // The refusal text in the rows names 40 records of 286 bytes. If the shared conversion gave
    // anything else, the rows would fail for a reason of their own, so the test stops here.
    ASSERT_EQ(convertedFiles().nodes.size(), 40u * 286);
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.what);
        ScratchDir dir;
        // Two directories with the same content, because the run renames and rewrites its files
        // while the check and zumdump have to see them as they were.
        for (const char* sub : {"checked", "run"}) {
            ASSERT_EQ(mkdir(sub, 0755), 0);
            ASSERT_EQ(chdir(sub), 0);
            placeSampleFiles(size);
            row.arrange();
            // Back to the scratch directory, since the programs below are given paths relative to
            // it.
            ASSERT_EQ(chdir(".."), 0);
        }
        const auto dump = runProgram(ZUMDUMP_EXE, {"--json", std::string("checked/") + row.dumped});
        const auto check = runProgram(ZUMGRADE_EXE, {"-C", "checked", "--check"});
        const auto json = runProgram(ZUMGRADE_EXE, {"-C", "checked", "--check", "--json"});
        const auto run = runProgram(ZUMGRADE_EXE, {"-C", "run"});

        EXPECT_EQ(run.exitStatus, row.status) << run.out << run.err;
        if (row.reason.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            // Only the start is compared, as further warnings or the place where the files stand
            // may follow.
            EXPECT_TRUE(run.err.starts_with(row.reason)) << run.err;
        }
        if (row.status == 0) {
            EXPECT_EQ(run.out, success);
        } else if (row.status == 4) {
            // The nodes are read last, so all three converting lines are out before the error.
            EXPECT_EQ(run.out, startOfRun + converting + "  ERROR : Cannot read ZUMEK.N11\n  Not of the 1.10 layout\n\n");
        }

        EXPECT_EQ(check.exitStatus, run.exitStatus) << check.out;
        // The blank line before it ties the match to the start of the verdict, not to the same
        // words within another line.
        EXPECT_NE(check.out.find("\n\n" + row.verdict), std::string::npos) << check.out;
        // With exceptions turned off, bad JSON comes back as a discarded value, which must be
        // ruled out before the report is indexed.
        const auto report = nlohmann::json::parse(json.out, nullptr, false);
        ASSERT_FALSE(report.is_discarded()) << json.out;
        EXPECT_EQ(report["outcome"]["exitStatus"], run.exitStatus);
        // Every piece of damage the run warns of, where it lies, is in the check's report.
        for (const auto& file : report["files"]) {
            // For each place in the report the run's warning is rebuilt and looked for whole, line
            // end included, so a longer or different reason does not match.
            for (const auto& place : file["damageTheRunWarnsOf"]) {
                const std::string kept = file["keptName"];
                // Damage that belongs to no record has no string here, and the line then goes from
                // the offset straight to the reason. Otherwise the part reads like ", node 46".
                const std::string record = place["record"].is_string() ? ", " + place["record"].get<std::string>() + " " +
                                                                             std::to_string(place["number"].get<int>())
                                                                       : "";
                const std::string line = "zumgrade: warning: " + kept + ": at offset " +
                                         std::to_string(place["offset"].get<int>()) + record + ": " +
                                         place["reason"].get<std::string>() + "\n";
                EXPECT_NE(run.err.find(line), std::string::npos) << line << run.err;
            }
        }

        EXPECT_EQ(dump.exitStatus, row.dumpStatus) << dump.err;
        const auto dumped = nlohmann::json::parse(dump.out, nullptr, false);
        // The output is cut to 200 characters in the failure message because a dump can be long.
        ASSERT_FALSE(dumped.is_discarded()) << dump.out.substr(0, 200);
        EXPECT_EQ(dumped["layout"], row.dumpedLayout);
    }
}

// Standard output keeps its lines; the reason comes first on standard error, then where the
// files stand, in the layout they hold.
TEST(FileLayout, EveryStopTellsItsReasonOnStandardErrorFirst)
{
    struct Stop {
        const char* what;
        std::function<void()> arrange;
        test::RunOptions options;
        int status;
        // Standard output is checked at both ends, the common start and this end; standard error
        // is compared whole, so the order of its lines counts too.
        std::string outEnd;
        std::string err;
    };
    const std::string standThe110 = "zumgrade: the 1.10 files now stand as ZUMEK.C11, ZUMEK.A11 and ZUMEK.N11; ";
    // In the first stop the area file is still the 1.10 sample, yet it is reported as 1.22P
    // because the configuration beside it decides. In the second, the limit of 6000 bytes lets the
    // new configuration and areas through but not the 11440 bytes of nodes.
    const Stop stops[] = {
        {"status 2", [] { writeFileBytes("ZUMEK.CFG", convertedFiles().config); }, {}, 2,
         "  Converting old configuration file\n  Config version numbers (1.4) wrong\n"
         "  WARNING : Could not load old configuration properly\n",
         "zumgrade: ZUMEK.C11 holds a configuration of layout version 1.3, the 1.22P layout, not 1.10\n"
         "zumgrade: the old files now stand as ZUMEK.C11 (1.22P layout), ZUMEK.A11 (1.22P layout, as its "
         "configuration) and ZUMEK.N11; "
         "no new file was written\n"
         "zumgrade: `zumgrade --restore` puts the old files back under their names\n"},
        {"status 3", [] {}, {.input = {}, .fileSizeLimit = 6000, .inChild = {}}, 3,
         "  Converting old nodes database\n  ERROR : Cannot write ZUMEK.NOD\n  File too large\n\n",
         "zumgrade: cannot write ZUMEK.NOD: File too large\n" + standThe110 +
             "the new ZUMEK.CFG and ZUMEK.ARE are in place, ZUMEK.NOD was not written\n"
             "zumgrade: `zumgrade --restore` puts the 1.10 files back under their names\n"},
        {"status 4, unreadable", [] {
             // Renaming and creating files needs write permission on the directory, which the
             // program's other user would otherwise lack. A failed ASSERT in here leaves the
             // lambda, not the test.
             ASSERT_EQ(chmod(".", 0777), 0);
             for (const char* name : {"ZUMEK.CFG", "ZUMEK.ARE", "ZUMEK.NOD"}) {
                 ASSERT_EQ(chown(name, 65534, 65534), 0);
             }
             // Write permission without read: the file can still be renamed, and the stop comes on
             // opening it. Root would read it regardless of the mode, hence the change of user.
             ASSERT_EQ(chmod("ZUMEK.NOD", 0200), 0);
         },
         {.input = {}, .fileSizeLimit = {}, .inChild = test::becomeNobody}, 4,
         "  Converting old nodes database\n  ERROR : Cannot read ZUMEK.N11\n  Permission denied\n\n",
         "zumgrade: cannot read ZUMEK.N11: Permission denied\n" + standThe110 +
             "the new ZUMEK.CFG and ZUMEK.ARE are in place, ZUMEK.NOD was not written\n"
             "zumgrade: `zumgrade --restore` puts the 1.10 files back under their names\n"},
    };
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.what);
        ScratchDir dir;
        if (getuid() != 0 && stop.options.inChild) {
            // Skipping leaves the whole test, not just this turn of the loop. The stop that needs
            // root is therefore last, after the others have been checked.
            GTEST_SKIP() << "giving files to another user needs root";
        }
        // Lets another user enter the directory. It has to come before the arranging, which may
        // open the directory further.
        ASSERT_EQ(chmod(".", 0755), 0);
        placeSampleFiles(size);
        stop.arrange();
        const auto run = runProgram(ZUMGRADE_EXE, {}, stop.options);
        EXPECT_EQ(run.exitStatus, stop.status);
        EXPECT_TRUE(run.out.starts_with(startOfRun) && run.out.ends_with(stop.outEnd)) << run.out;
        EXPECT_EQ(run.err, stop.err);
    }
}

}  // namespace
}  // namespace zumgrade
