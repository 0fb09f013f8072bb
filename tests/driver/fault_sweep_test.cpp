// Whole runs inside the test process with one file operation made to fail: for every kind of
// call and every k, the k-th call fails, and the run must end in a documented state.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

struct Fault {
    fs::Call call;
    int error;
    unsigned times = 1;
};

// One kind of failure to sweep over, with faults that stay on for the whole run (to force the
// fallbacks) and what it is meant to show.
struct Sweep {
    Fault fault;
    std::vector<Fault> background;
    const char* what;
};

struct Data {
    sample::OldDataSet set = sample::makeSampleDataSet({21, 12, 12, 3});
    Bytes config = sample::oldConfigFile(set.config);
    Bytes areas = sample::oldAreaFile(set.areas);
    Bytes nodes = sample::oldNodeFile(set.nodes);
};

// The three data files: current name, kept name, old bytes, expected new file.
struct FileCase {
    const char* current;
    const char* kept;
    const Bytes* old;
    sample::ExpectedFile expected;
};

std::vector<FileCase> filesOf(const Data& data)
{
    return {{"ZUMEK.CFG", "ZUMEK.C11", &data.config, sample::expectedConfigFile(data.set.config)},
            {"ZUMEK.ARE", "ZUMEK.A11", &data.areas, sample::expectedAreaFile(data.set.areas)},
            {"ZUMEK.NOD", "ZUMEK.N11", &data.nodes, sample::expectedNodeFile(data.set.nodes)}};
}

void placeOldFiles(const Data& data)
{
    writeFileBytes("ZUMEK.CFG", data.config);
    writeFileBytes("ZUMEK.ARE", data.areas);
    writeFileBytes("ZUMEK.NOD", data.nodes);
}

void applyFaults(const Sweep& sweep, unsigned k)
{
    fs::resetFaults();
    for (const Fault& f : sweep.background) {
        fs::failCall(f.call, 1, f.error, f.times);
    }
    if (k > 0) {
        fs::failCall(sweep.fault.call, k, sweep.fault.error, sweep.fault.times);
    }
}

// How many new files the run got to before it stopped: the index of the file it names in its
// error line, or 3 when it names none.
std::size_t newFilesBefore(const std::string& out)
{
    const char* named[3][2] = {{"Cannot write ZUMEK.CFG", ""}, {"Cannot write ZUMEK.ARE", "Cannot read ZUMEK.A11"},
                               {"Cannot write ZUMEK.NOD", "Cannot read ZUMEK.N11"}};
    for (std::size_t i = 0; i < 3; ++i) {
        for (const char* line : named[i]) {
            if (*line != '\0' && out.find(line) != std::string::npos) {
                return i;
            }
        }
    }
    return 3;
}

// Checks the directory and the output against the run's documented outcome for its status.
void checkOutcome(const Data& data, const RunResult& run, const std::string& label)
{
    const std::set<int> documented{0, 1, 2, 3, 4};
    ASSERT_TRUE(documented.count(run.status)) << label << ": status " << run.status;
    const bool succeeded = run.out.find("Conversion Sucessful") != std::string::npos;
    EXPECT_EQ(succeeded, run.status == 0) << label << ": a success line exactly when the status is 0\n" << run.out;
    EXPECT_TRUE(findTemporaries().empty()) << label << ": a temporary was left";

    const std::vector<FileCase> files = filesOf(data);
    Names expected;
    for (const FileCase& f : files) {
        // Every old byte is there, under its old name or its kept name.
        const bool underOld = readFileBytes(f.current) == *f.old;
        const bool underKept = readFileBytes(f.kept) == *f.old;
        EXPECT_TRUE(underOld || underKept) << label << ": the old bytes of " << f.current << " are lost";
    }
    switch (run.status) {
    case 1:
        expected = {"ZUMEK.ARE", "ZUMEK.CFG", "ZUMEK.NOD"};
        for (const FileCase& f : files) {
            EXPECT_EQ(readFileBytes(f.current), *f.old) << label << ": " << f.current;
        }
        break;
    case 2:
        expected = {"ZUMEK.A11", "ZUMEK.C11", "ZUMEK.N11"};
        EXPECT_TRUE(run.out.ends_with("  WARNING : Could not load old configuration properly\n")) << label;
        break;
    default: {
        // Status 0, 3 or 4: the kept files, and the complete new files written before the stop.
        const std::size_t done = run.status == 0 ? 3 : newFilesBefore(run.out);
        EXPECT_LT(done, run.status == 0 ? 4u : 3u) << label << ": the failed file is not named\n" << run.out;
        expected = {"ZUMEK.A11", "ZUMEK.C11", "ZUMEK.N11"};
        for (std::size_t i = 0; i < done && i < 3; ++i) {
            expected.push_back(files[i].current);
            EXPECT_EQ(compareWithExpected(files[i].expected, readFileBytes(files[i].current)), "")
                << label << ": " << files[i].current;
        }
        for (const FileCase& f : files) {
            EXPECT_EQ(readFileBytes(f.kept), *f.old) << label << ": " << f.kept;
        }
        break;
    }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(directoryEntries(), expected) << label << "\n" << run.out << run.err;
}

const Sweep sweeps[] = {
    {{fs::Call::open, EACCES}, {}, "an open refused"},
    {{fs::Call::openUnnamed, EOPNOTSUPP}, {}, "no unnamed temporary files: the named fallback"},
    {{fs::Call::openUnnamed, EACCES}, {}, "an unnamed temporary refused"},
    {{fs::Call::read, EIO}, {}, "a read I/O error"},
    {{fs::Call::write, ENOSPC}, {}, "a full disk"},
    {{fs::Call::syncFile, EIO}, {}, "a failed fsync of a file"},
    {{fs::Call::syncDirectory, EIO}, {}, "a failed fsync of the directory"},
    {{fs::Call::syncDirectory, EIO}, {{fs::Call::openUnnamed, EOPNOTSUPP, ~0u}}, "a failed directory sync, named temporaries"},
    {{fs::Call::renameNoReplace, EINVAL}, {}, "renameat2 refused once: the link fallback"},
    {{fs::Call::renameNoReplace, EIO}, {}, "renameat2 failing"},
    {{fs::Call::link, EIO}, {{fs::Call::renameNoReplace, EINVAL, ~0u}}, "link failing"},
    {{fs::Call::link, EPERM}, {{fs::Call::renameNoReplace, EINVAL, ~0u}, {fs::Call::openUnnamed, EOPNOTSUPP, ~0u}},
     "link refused: check, then rename"},
    {{fs::Call::rename, EIO},
     {{fs::Call::renameNoReplace, EINVAL, ~0u}, {fs::Call::link, EPERM, ~0u}, {fs::Call::openUnnamed, EOPNOTSUPP, ~0u}},
     "the last fallback failing"},
    {{fs::Call::changeMode, EPERM}, {}, "fchmod refused"},
    {{fs::Call::changeOwner, EPERM}, {}, "fchown refused"},
};

// The run as it goes for these small files, and with the area file committed and the nodes read
// on second threads, as for large ones; there the k-th call may come from either thread.
struct Mode {
    const char* what;
    OverlapSizes overlap;
    bool readsInFileOrder;  // the k-th read belongs to the same file in every run
};
const Mode modes[] = {{"one thread", {}, true}, {"work alongside", {0, 0}, false}};

TEST(FaultSweep, EveryFailureOfEveryCallEndsInADocumentedState)
{
    const Data data;
    std::map<std::string, int> statusesSeen;
    for (const Mode& mode : modes) {
        for (const Sweep& sweep : sweeps) {
            unsigned calls = 0;
            const std::string what = std::string(sweep.what) + " (" + mode.what + ")";
            {
                ScratchDir dir;
                placeOldFiles(data);
                applyFaults(sweep, 0);
                const RunResult clean = runHere(mode.overlap);
                calls = fs::callsMade(sweep.fault.call);
                const std::string label = what + ", no fault";
                EXPECT_EQ(clean.status, 0) << label << "\n" << clean.out << clean.err;
                checkOutcome(data, clean, label);
            }
            ASSERT_GT(calls, 0u) << what << ": the run makes no such call";
            for (unsigned k = 1; k <= calls; ++k) {
                ScratchDir dir;
                placeOldFiles(data);
                applyFaults(sweep, k);
                const RunResult run = runHere(mode.overlap);
                fs::resetFaults();
                const std::string label = what + ", " + fs::callName(sweep.fault.call) + " #" + std::to_string(k);
                checkOutcome(data, run, label);
                ++statusesSeen[std::string(sweep.what) + " -> " + std::to_string(run.status)];
            }
        }
    }
    // The sweep reaches every kind of outcome, not only the first failure of each kind.
    for (const char* reached : {"a read I/O error -> 2", "a read I/O error -> 4", "a full disk -> 3",
                                "a failed fsync of the directory -> 3", "an open refused -> 1",
                                "renameat2 refused once: the link fallback -> 0", "fchown refused -> 0"}) {
        EXPECT_GT(statusesSeen[reached], 0) << reached;
    }
}

// The read failures, line for line: the reason under the error line, no new file for it. With the
// nodes read alongside, which file a failing read belongs to varies from run to run.
TEST(FaultSweep, AReadErrorIsToldAndGivesNoNewFile)
{
    const Data data;
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.what);
        std::set<std::string> told;
        for (unsigned k = 1;; ++k) {
            ScratchDir dir;
            placeOldFiles(data);
            applyFaults({{fs::Call::read, EIO}, {}, ""}, k);
            const RunResult run = runHere(mode.overlap);
            const bool faultHappened = fs::callsMade(fs::Call::read) >= k;
            fs::resetFaults();
            if (!faultHappened) {
                break;
            }
            if (run.status == 2) {
                EXPECT_TRUE(run.out.ends_with("  Converting old configuration file\n  Input/output error\n"
                                              "  WARNING : Could not load old configuration properly\n"))
                    << run.out;
                told.insert("C11");
            } else {
                ASSERT_EQ(run.status, 4) << "read #" << k << "\n" << run.out;
                const bool areas = run.out.ends_with("  Converting old area database\n  ERROR : Cannot read ZUMEK.A11\n"
                                                     "  Input/output error\n\n");
                const bool nodes = run.out.ends_with("  Converting old nodes database\n  ERROR : Cannot read ZUMEK.N11\n"
                                                     "  Input/output error\n\n");
                EXPECT_TRUE(areas || nodes) << run.out;
                EXPECT_FALSE(test::fileExists(areas ? "ZUMEK.ARE" : "ZUMEK.NOD"));
                if (nodes) {
                    EXPECT_EQ(compareWithExpected(sample::expectedAreaFile(data.set.areas), readFileBytes("ZUMEK.ARE")), "");
                }
                told.insert(areas ? "A11" : "N11");
            }
        }
        if (mode.readsInFileOrder) {
            EXPECT_EQ(told, (std::set<std::string>{"A11", "C11", "N11"}));
        } else {
            EXPECT_TRUE(told.count("C11") && (told.count("A11") || told.count("N11")));
        }
    }
}

// A failed directory sync leaves no new file under the failed name, with named temporaries too.
TEST(FaultSweep, AFailedDirectorySyncTakesTheNewFileAwayAgain)
{
    const Data data;
    for (const bool named : {false, true}) {
        for (unsigned k = 1; k <= 3; ++k) {
            ScratchDir dir;
            placeOldFiles(data);
            fs::resetFaults();
            if (named) {
                fs::failCall(fs::Call::openUnnamed, 1, EOPNOTSUPP, ~0u);
            }
            fs::failCall(fs::Call::syncDirectory, k, EIO);
            const RunResult run = runHere();
            fs::resetFaults();
            EXPECT_EQ(run.status, 3);
            const char* failed[] = {"ZUMEK.CFG", "ZUMEK.ARE", "ZUMEK.NOD"};
            EXPECT_TRUE(run.out.ends_with(std::string("  ERROR : Cannot write ") + failed[k - 1] + "\n  Input/output error\n\n"))
                << run.out;
            EXPECT_FALSE(test::fileExists(failed[k - 1])) << failed[k - 1] << (named ? ", named temporary" : "");
        }
    }
}

// An undo that fails is not shown on standard output, but standard error says what is left where
// and how to finish.
TEST(FaultSweep, AFailedUndoTellsWhatIsLeftAndHowToFinish)
{
    const Data data;
    ScratchDir dir;
    placeOldFiles(data);
    fs::resetFaults();
    fs::failCall(fs::Call::renameNoReplace, 3, EIO, ~0u);  // ZUMEK.NOD, then both undos
    const RunResult run = runHere();
    fs::resetFaults();
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.ends_with("  Renaming ZUMEK.NOD to ZUMEK.N11\n  ERROR : Cannot rename ZUMEK.NOD\n\n")) << run.out;
    EXPECT_NE(run.err.find("could not rename ZUMEK.A11 back to ZUMEK.ARE"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("mv -n -- ZUMEK.A11 ZUMEK.ARE"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("mv -n -- ZUMEK.C11 ZUMEK.CFG"), std::string::npos) << run.err;
    EXPECT_EQ(directoryEntries(), (Names{"ZUMEK.A11", "ZUMEK.C11", "ZUMEK.NOD"}));
}

// Where the owner cannot be kept the run says so and goes on; the mode stays the old file's.
TEST(FaultSweep, AnOwnerThatCannotBeKeptIsToldAndTheRunGoesOn)
{
    const Data data;
    ScratchDir dir;
    placeOldFiles(data);
    ASSERT_EQ(chmod("ZUMEK.ARE", 0640), 0);
    fs::resetFaults();
    fs::failCall(fs::Call::changeOwner, 1, EPERM, ~0u);
    const RunResult run = runHere();
    fs::resetFaults();
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("zumgrade: ZUMEK.ARE: could not keep the owner and group "), std::string::npos) << run.err;
    struct stat info{};
    ASSERT_EQ(stat("ZUMEK.ARE", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace zumgrade
