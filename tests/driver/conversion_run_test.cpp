// Whole runs of the program on sample data, checked byte for byte against what the sample-data
// model says the conversion must produce.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_output.h"
#include "sample_data/old_data_set.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace zumgrade {
namespace {

using sample::compareWithExpected;
using sample::OldDataSet;
using test::directoryEntries;
using test::readFileBytes;
using test::runProgram;
using test::ScratchDir;
using test::writeFileBytes;
using Bytes = std::vector<std::uint8_t>;
using Names = std::vector<std::string>;

// Also how the runs that end with status 2 or 3 begin, since the old files are renamed before the
// first of them is converted.
const std::string startOfRun = test::banner() + test::renamingCfg + test::renamingAre + test::renamingNod;
const std::string convertingConfig = "  Converting old configuration file\n";
const std::string convertingAreas = "  Converting old area database\n";
const std::string convertingNodes = "  Converting old nodes database\n";
const std::string success = "\n  Conversion Sucessful\n\n";

// The bytes as placed, held in memory because the run renames the old files and puts new ones
// under their names.
struct OldFiles {
    Bytes config, areas, nodes;
};

// Writes the set's old files under the given names and returns their bytes.
OldFiles placeOldFiles(const OldDataSet& set, const Names& names = {"ZUMEK.CFG", "ZUMEK.ARE", "ZUMEK.NOD"})
{
    // The order configuration, areas, nodes is the one the name lists use, so names[0] must be the
    // configuration's name.
    OldFiles files{sample::oldConfigFile(set.config), sample::oldAreaFile(set.areas), sample::oldNodeFile(set.nodes)};
    writeFileBytes(names[0], files.config);
    writeFileBytes(names[1], files.areas);
    writeFileBytes(names[2], files.nodes);
    return files;
}

// The kept names are upper case whatever case the old names had, so no name list is passed in.
void expectOldFilesKept(const OldFiles& files)
{
    EXPECT_EQ(readFileBytes("ZUMEK.C11"), files.config);
    EXPECT_EQ(readFileBytes("ZUMEK.A11"), files.areas);
    EXPECT_EQ(readFileBytes("ZUMEK.N11"), files.nodes);
}

// The new files stand under the names the old files had: configuration, areas, nodes.
void expectConverted(const OldDataSet& set, const Names& newNames = {"ZUMEK.CFG", "ZUMEK.ARE", "ZUMEK.NOD"})
{
    // The comparison gives an empty text when the bytes agree, so a failed check prints the
    // difference instead of two whole files.
    EXPECT_EQ(compareWithExpected(sample::expectedConfigFile(set.config), readFileBytes(newNames[0])), "");
    EXPECT_EQ(compareWithExpected(sample::expectedAreaFile(set.areas), readFileBytes(newNames[1])), "");
    EXPECT_EQ(compareWithExpected(sample::expectedNodeFile(set.nodes), readFileBytes(newNames[2])), "");
    Names expected = newNames;
    // Comparing the whole listing also proves that nothing else was left behind. Both lists must
    // be in the same order, hence the sort: with the default names ZUMEK.A11 comes before
    // ZUMEK.ARE and ZUMEK.C11 before ZUMEK.CFG, as digits sort before letters.
    expected.insert(expected.end(), {"ZUMEK.A11", "ZUMEK.C11", "ZUMEK.N11"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(directoryEntries(), expected);
}

// Each seed gives another data set, and the output is compared whole, so an extra or missing line
// fails as surely as a wrong byte in a file.
TEST(ConversionRun, ConvertsEveryFileOfASampleDataSet)
{
    for (const unsigned seed : {1u, 2u, 3u}) {
        // A new directory for each seed: files left by the seed before would spoil the listing
        // that expectConverted checks.
        ScratchDir dir;
        const OldDataSet set = sample::makeSampleDataSet({seed, 60, 80, 8});
        const OldFiles old = placeOldFiles(set);
        const auto run = runProgram(ZUMGRADE_EXE);
        EXPECT_EQ(run.exitStatus, 0) << "seed " << seed;
        EXPECT_EQ(run.out, startOfRun + convertingConfig + convertingAreas + convertingNodes + success);
        EXPECT_EQ(run.err, "");
        expectConverted(set);
        expectOldFilesKept(old);
    }
}

// The directory afterwards differs from the one before only by the three kept files.
TEST(ConversionRun, NewFilesTakeTheExactNamesOfTheOldFilesWhateverTheirCase)
{
    // The third set mixes spellings within one directory, so the case of one name cannot stand in
    // for that of the others.
    for (const Names& names : {Names{"ZUMEK.CFG", "ZUMEK.ARE", "ZUMEK.NOD"}, Names{"zumek.cfg", "zumek.are", "zumek.nod"},
                               Names{"Zumek.Cfg", "Zumek.Are", "zumek.NOD"}}) {
        ScratchDir dir;
        const OldDataSet set = sample::makeSampleDataSet({4, 10, 10, 4});
        const OldFiles old = placeOldFiles(set, names);
        const auto run = runProgram(ZUMGRADE_EXE);
        EXPECT_EQ(run.exitStatus, 0) << names[0];
        EXPECT_EQ(run.err, "") << names[0];
        expectConverted(set, names);
        expectOldFilesKept(old);
    }
}

// An empty database is valid input: the run must end with status 0 and still create both files.
TEST(ConversionRun, EmptyAreaAndNodeFilesGiveEmptyNewFiles)
{
    ScratchDir dir;
    const OldDataSet set = sample::makeSampleDataSet({5, 0, 0, 0});
    const OldFiles old = placeOldFiles(set);
    // Stops the test here if the sample is not empty, since the checks below would then say
    // nothing about empty files.
    ASSERT_TRUE(old.areas.empty() && old.nodes.empty());
    const auto run = runProgram(ZUMGRADE_EXE);
    EXPECT_EQ(run.exitStatus, 0);
    // Existence is checked on its own, so that a file never created cannot pass for an empty one.
    EXPECT_TRUE(test::fileExists("ZUMEK.ARE") && readFileBytes("ZUMEK.ARE").empty());
    EXPECT_TRUE(test::fileExists("ZUMEK.NOD") && readFileBytes("ZUMEK.NOD").empty());
    expectConverted(set);
}

// The version is checked after the renames, so the old files stand only under their kept names.
// The output ends before the area database is mentioned: a configuration that is refused stops the
// whole run, and no new file is written.
TEST(ConversionRun, AConfigurationOfAnotherVersionEndsWithStatusTwoAndTheFilesRenamed)
{
    ScratchDir dir;
    OldDataSet set = sample::makeSampleDataSet({6, 5, 5, 2});
    set.config.record[2] = 3;  // minor number 3: a file of the current layout
    const OldFiles old = placeOldFiles(set);
    const auto run = runProgram(ZUMGRADE_EXE);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, startOfRun + convertingConfig + "  Config version numbers (1.4) wrong\n"
                                                        "  WARNING : Could not load old configuration properly\n");
    EXPECT_EQ(directoryEntries(), (Names{"ZUMEK.A11", "ZUMEK.C11", "ZUMEK.N11"}));
    expectOldFilesKept(old);
}

// A file-size limit makes every write beyond it fail, as a full disk would.
TEST(ConversionRun, ANewFileThatCannotBeWrittenStopsTheRunWithStatusThree)
{
    struct Case {
        const char* file;
        sample::SampleSize size;
        // The sample sizes are chosen to fit: with 20000, the new configuration stays below the
        // limit and is written, while the 300 areas take ZUMEK.ARE beyond it.
        long limit;       // between the sizes of the new files written before and this one
        Names newFiles;   // complete new files that stand afterwards
        std::string out;  // after the start of the run
    };
    const Case cases[] = {
        {"ZUMEK.CFG", {7, 5, 5, 2}, 3000, {}, convertingConfig},
        {"ZUMEK.ARE", {8, 300, 50, 10}, 20000, {"ZUMEK.CFG"}, convertingConfig + convertingAreas},
        {"ZUMEK.NOD", {9, 5, 3000, 2}, 100000, {"ZUMEK.ARE", "ZUMEK.CFG"},
         convertingConfig + convertingAreas + convertingNodes},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const OldDataSet set = sample::makeSampleDataSet(c.size);
        const OldFiles old = placeOldFiles(set);
        // The limit is given to the run alone. The old files were placed before it and are then
        // only renamed, so their own size does not matter.
        const auto run = runProgram(ZUMGRADE_EXE, {}, {.input = {}, .fileSizeLimit = c.limit, .inChild = {}});
        EXPECT_EQ(run.exitStatus, 3) << c.file;
        // "File too large" is the system's text for EFBIG, which a write beyond the limit returns
        // only if SIGXFSZ does not end the process first.
        EXPECT_EQ(run.out, startOfRun + c.out + "  ERROR : Cannot write " + c.file + "\n  File too large\n\n");
        Names expected = c.newFiles;
        expected.insert(expected.end(), {"ZUMEK.A11", "ZUMEK.C11", "ZUMEK.N11"});
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(directoryEntries(), expected) << c.file << ": no partial file, no temporary";
        expectOldFilesKept(old);
        // In the first case the configuration itself fails, so there is no new file to read.
        if (!c.newFiles.empty()) {
            EXPECT_EQ(compareWithExpected(sample::expectedConfigFile(set.config), readFileBytes("ZUMEK.CFG")), "");
        }
    }
}

}  // namespace
}  // namespace zumgrade
