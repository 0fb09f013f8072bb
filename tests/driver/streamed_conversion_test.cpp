// Whole runs on irregular old files, small (one thread) and large enough that the area file is
// committed while the nodes are converted, also with the nodes read alongside as for a large node
// file: the new files match what the sample-data maker expects, or what the record-by-record
// loaders and writers give, and the failures keep their outcomes.
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "areas/area_database.h"
#include "areas/old_area_database.h"
#include "nodes/node_database.h"
#include "nodes/old_node_database.h"
#include "platform/file_system.h"
#include "platform/temporary_names.h"
#include "run_here.h"
#include "sample_data/old_data_set.h"
#include "support/scratch_dir.h"

namespace zumgrade {
namespace {

using sample::compareWithExpected;
using test::directoryEntries;
using test::readFileBytes;
using test::RunResult;
using test::runHere;
using test::ScratchDir;
using test::writeFileBytes;
using Bytes = std::vector<std::uint8_t>;
using Names = std::vector<std::string>;

// 12 areas run on one thread; 1200 are committed while the nodes are converted.
sample::OldDataSet dataSet(std::size_t areas)
{
    sample::OldDataSet set = sample::makeSampleDataSet({7, areas, 3 * areas, 4});
    // Repeats at both ends: the first node and area again last, the last ones again first.
    set.nodes.push_back(set.nodes.front());
    set.nodes.insert(set.nodes.begin(), set.nodes.back());
    set.areas.push_back(set.areas.front());
    set.areas.insert(set.areas.begin(), set.areas[set.areas.size() - 2]);
    return set;
}

void placeFiles(const sample::OldDataSet& set, const Bytes& areaTail, const Bytes& nodeTail)
{
    writeFileBytes("ZUMEK.CFG", sample::oldConfigFile(set.config));
    Bytes areas = sample::oldAreaFile(set.areas);
    areas.insert(areas.end(), areaTail.begin(), areaTail.end());
    writeFileBytes("ZUMEK.ARE", areas);
    Bytes nodes = sample::oldNodeFile(set.nodes);
    nodes.insert(nodes.end(), nodeTail.begin(), nodeTail.end());
    writeFileBytes("ZUMEK.NOD", nodes);
}

const Names allNew{"ZUMEK.A11", "ZUMEK.ARE", "ZUMEK.C11", "ZUMEK.CFG", "ZUMEK.N11", "ZUMEK.NOD"};

// The nodes read while the areas are converted, as for a large node file.
const OverlapSizes nodesAlongside{1000, 0};

TEST(StreamedConversion, RepeatsAtBothEndsAndTrailingBytesGiveTheExpectedFiles)
{
    struct Case {
        std::size_t areas;
        OverlapSizes overlap;
    };
    for (const Case& c : {Case{12, {}}, Case{1200, {}}, Case{12, nodesAlongside}, Case{1200, nodesAlongside}}) {
        SCOPED_TRACE(std::to_string(c.areas) + (c.overlap.nodeBytesForReadingAlongside == 0 ? ", nodes alongside" : ""));
        const sample::OldDataSet set = dataSet(c.areas);
        ScratchDir dir;
        // Too few bytes for a tag (20 < 21) or an address (19 < 20): dropped.
        placeFiles(set, Bytes(20, 'X'), Bytes(19, 7));
        const RunResult run = runHere(c.overlap);
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(compareWithExpected(sample::expectedAreaFile(set.areas), readFileBytes("ZUMEK.ARE")), "");
        EXPECT_EQ(compareWithExpected(sample::expectedNodeFile(set.nodes), readFileBytes("ZUMEK.NOD")), "");
        EXPECT_EQ(directoryEntries(), allNew);

        ReadReport nodes;
        loadOldNodeDatabase(nodes, 'H');
        EXPECT_EQ(nodes.damage.trailingBytes, 19u);
        EXPECT_EQ(nodes.damage.recordsCutShort, 0u);
        ReadReport areasRead;
        loadOldAreaDatabase(areasRead);
        EXPECT_EQ(areasRead.damage.trailingBytes, 20u);
        EXPECT_FALSE(areasRead.damage.listCutShort);
    }
}

// The readers of the new files tell the damage they find as the old-file readers do.
TEST(StreamedConversion, CurrentFilesReadBackTellTheirDamage)
{
    const sample::OldDataSet set = sample::makeSampleDataSet({3, 12, 30, 4});
    ScratchDir dir;
    placeFiles(set, {}, {});
    ASSERT_EQ(runHere().status, 0);
    const Bytes areas = readFileBytes("ZUMEK.ARE");
    const Bytes nodes = readFileBytes("ZUMEK.NOD");
    struct Case {
        Bytes areaFile;
        Bytes nodeFile;
        InputDamage areaDamage;
        InputDamage nodeDamage;
    };
    auto plus = [](Bytes bytes, std::size_t extra) {
        bytes.resize(bytes.size() + extra, 9);
        return bytes;
    };
    const Case cases[] = {
        {areas, nodes, {}, {}},
        {plus(areas, 395), plus(nodes, 285), {false, 0, false, 395}, {false, 0, false, 285}},
        {Bytes(areas.begin(), areas.end() - 5), nodes, {false, 0, true, 0}, {}},
    };
    for (const Case& c : cases) {
        writeFileBytes("ZUMEK.ARE", c.areaFile);
        writeFileBytes("ZUMEK.NOD", c.nodeFile);
        ReadReport areasRead;
        ReadReport nodesRead;
        EXPECT_EQ(readAreaDatabase(areasRead).size(), 12u);
        EXPECT_EQ(readNodeDatabase(nodesRead).size(), nodes.size() / 286);
        EXPECT_TRUE(areasRead.outcome.ok());
        EXPECT_EQ(areasRead.damage.listCutShort, c.areaDamage.listCutShort);
        EXPECT_EQ(areasRead.damage.trailingBytes, c.areaDamage.trailingBytes);
        EXPECT_EQ(nodesRead.damage.trailingBytes, c.nodeDamage.trailingBytes);
    }
}

// The run's new files from old files cut short, against the files that the loaders' lists give
// when written one record at a time.
TEST(StreamedConversion, FilesCutShortGiveWhatTheListsGive)
{
    struct Case {
        const char* what;
        std::size_t areaCut;  // bytes taken off the end of the area file
        std::size_t nodeCut;  // of the node file
        InputDamage areaDamage;
        InputDamage nodeDamage;
    };
    const Case cases[] = {
        {"a list and a record cut short", 30, 48, {false, 0, true, 0}, {false, 1, false, 0}},
        {"records cut after their key", 1 + 4 * 21 + 396 - 21, 98 - 20, {false, 1, false, 0}, {false, 1, false, 0}},
    };
    for (const Case& c : cases) {
        for (const std::size_t areas : {12u, 1200u}) {
            SCOPED_TRACE(std::string(c.what) + ", areas " + std::to_string(areas));
            sample::OldDataSet set = sample::makeSampleDataSet({9, areas, 3 * areas, 4});
            set.areas.back().links.resize(4);  // so that the cuts above fall where they say
            ScratchDir dir;
            writeFileBytes("ZUMEK.CFG", sample::oldConfigFile(set.config));
            Bytes areaBytes = sample::oldAreaFile(set.areas);
            areaBytes.resize(areaBytes.size() - c.areaCut);
            writeFileBytes("ZUMEK.ARE", areaBytes);
            Bytes nodeBytes = sample::oldNodeFile(set.nodes);
            nodeBytes.resize(nodeBytes.size() - c.nodeCut);
            writeFileBytes("ZUMEK.NOD", nodeBytes);

            const RunResult run = runHere();
            ASSERT_EQ(run.status, 0) << run.out;
            const Bytes newAreas = readFileBytes("ZUMEK.ARE");
            const Bytes newNodes = readFileBytes("ZUMEK.NOD");

            // The kept files read again, converted through the lists.
            ReadReport areasRead;
            ReadReport nodesRead;
            AreaList areaList = loadOldAreaDatabase(areasRead);
            NodeList nodeList = loadOldNodeDatabase(nodesRead, configuredFlavour(currentConfig()));
            ASSERT_TRUE(writeAreaDatabase(std::move(areaList)));
            ASSERT_EQ(writeNodeDatabase(std::move(nodeList)), 0);
            EXPECT_EQ(newAreas, readFileBytes("ZUMEK.ARE"));  // written again in its place
            EXPECT_EQ(newNodes, readFileBytes("ZUMEK.NOD"));
            EXPECT_EQ(areasRead.damage.recordsCutShort, c.areaDamage.recordsCutShort);
            EXPECT_EQ(areasRead.damage.listCutShort, c.areaDamage.listCutShort);
            EXPECT_EQ(areasRead.damage.trailingBytes, 0u);
            EXPECT_EQ(nodesRead.damage.recordsCutShort, c.nodeDamage.recordsCutShort);
            EXPECT_EQ(nodesRead.damage.trailingBytes, 0u);
        }
    }
}

// Lists of thousands of links, more than the reader takes in at one step, whole and cut short far
// into the list, against the sample-data maker's expected file and against what the lists give.
TEST(StreamedConversion, LongListsGiveWhatTheListsGive)
{
    // Addresses in no order, with a repeat every seventh entry.
    auto manyLinks = [](std::size_t count, unsigned salt) {
        std::vector<sample::AddressBytes> links;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t n = (i % 7 == 6 ? i - 3 : i) * 7919 + salt;
            sample::AddressBytes address{};
            address[0] = static_cast<std::uint8_t>(1 + n % 3);
            address[2] = static_cast<std::uint8_t>(n % 251);
            address[3] = static_cast<std::uint8_t>(n / 251 % 7);
            address[4] = static_cast<std::uint8_t>(n / 1757 % 256);
            links.push_back(address);
        }
        return links;
    };
    constexpr std::size_t entryBytes = 1 + 8;
    sample::OldDataSet set = sample::makeSampleDataSet({11, 12, 36, 4});
    set.areas[5].links = manyLinks(9000, 1);
    set.areas.back().links = manyLinks(6000, 2);
    const Bytes whole = sample::oldAreaFile(set.areas);
    struct Case {
        const char* what;
        std::size_t cut;  // bytes taken off the end of the area file
        bool listCutShort;
    };
    const Case cases[] = {
        {"whole", 0, false},
        {"cut inside an entry, 5000 entries into the last list", 1 + 1000 * entryBytes - 4, true},
        {"cut behind an entry, 4100 entries into the last list", 1 + 1900 * entryBytes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        writeFileBytes("ZUMEK.CFG", sample::oldConfigFile(set.config));
        writeFileBytes("ZUMEK.ARE", Bytes(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(c.cut)));
        writeFileBytes("ZUMEK.NOD", sample::oldNodeFile(set.nodes));
        const RunResult run = runHere();
        ASSERT_EQ(run.status, 0) << run.out;
        const Bytes newAreas = readFileBytes("ZUMEK.ARE");
        if (c.cut == 0) {
            EXPECT_EQ(compareWithExpected(sample::expectedAreaFile(set.areas), newAreas), "");
        }
        ReadReport areasRead;
        ASSERT_TRUE(writeAreaDatabase(loadOldAreaDatabase(areasRead)));
        EXPECT_EQ(newAreas, readFileBytes("ZUMEK.ARE"));  // written again in its place
        EXPECT_EQ(areasRead.damage.listCutShort, c.listCutShort);
    }
}

// With the area file committed on a second thread, and the nodes read on another as well: a failure
// of either new file, or of reading the old nodes, ends the run as it does on one thread, and
// leaves no part of the node file. (Reads alongside come in no fixed order; the sweep covers them.)
TEST(StreamedConversion, FailuresWithTheOverlappedCommit)
{
    const sample::OldDataSet set = sample::makeSampleDataSet({5, 1200, 5000, 4});
    // Calls counted in a clean run: the node file is read last and written last.
    unsigned reads = 0;
    unsigned writes = 0;
    {
        ScratchDir dir;
        placeFiles(set, {}, {});
        fs::resetFaults();
        ASSERT_EQ(runHere().status, 0);
        reads = fs::callsMade(fs::Call::read);
        writes = fs::callsMade(fs::Call::write);
    }
    struct Case {
        fs::Call call;
        unsigned nth;
        int error;
        int status;
        const char* lastLines;
        Names left;
    };
    const Names keptAndFirst{"ZUMEK.A11", "ZUMEK.C11", "ZUMEK.CFG", "ZUMEK.N11"};
    const Names keptAndTwo{"ZUMEK.A11", "ZUMEK.ARE", "ZUMEK.C11", "ZUMEK.CFG", "ZUMEK.N11"};
    const Case cases[] = {
        {fs::Call::syncFile, 2, EIO, 3,
         "  Converting old area database\n  ERROR : Cannot write ZUMEK.ARE\n  Input/output error\n\n", keptAndFirst},
        {fs::Call::syncDirectory, 2, EIO, 3,
         "  Converting old area database\n  ERROR : Cannot write ZUMEK.ARE\n  Input/output error\n\n", keptAndFirst},
        {fs::Call::write, writes, ENOSPC, 3,
         "  Converting old nodes database\n  ERROR : Cannot write ZUMEK.NOD\n  No space left on device\n\n", keptAndTwo},
        {fs::Call::syncFile, 3, EIO, 3,
         "  Converting old nodes database\n  ERROR : Cannot write ZUMEK.NOD\n  Input/output error\n\n", keptAndTwo},
        {fs::Call::read, reads - 1, EIO, 4,
         "  Converting old nodes database\n  ERROR : Cannot read ZUMEK.N11\n  Input/output error\n\n", keptAndTwo},
    };
    for (const OverlapSizes& overlap : {OverlapSizes{}, nodesAlongside}) {
        for (const Case& c : cases) {
            const bool alongside = overlap.nodeBytesForReadingAlongside == 0;
            if (alongside && c.call == fs::Call::read) {
                continue;
            }
            SCOPED_TRACE(std::string(fs::callName(c.call)) + " " + std::to_string(c.nth) + (alongside ? ", nodes alongside" : ""));
            ScratchDir dir;
            placeFiles(set, {}, {});
            fs::resetFaults();
            fs::failCall(c.call, c.nth, c.error);
            const RunResult run = runHere(overlap);
            fs::resetFaults();
            EXPECT_EQ(run.status, c.status) << run.out;
            EXPECT_TRUE(run.out.ends_with(c.lastLines)) << run.out;
            EXPECT_EQ(directoryEntries(), c.left);
            EXPECT_TRUE(findTemporaries().empty());
        }
    }
}

}  // namespace
}  // namespace zumgrade
