// Whole runs inside the test process with one file operation made to fail: for every kind of
// call and every k, the k-th call fails, and the run must end in a documented state.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/temporary_names.h"
#include "directory_snapshots.h"
#include "support/downgrade_steps.h"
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
    {{fs::Call::unlink, EACCES}, {{fs::Call::renameNoReplace, EINVAL, ~0u}}, "unlink refused"},
    {{fs::Call::openDirectory, EMFILE}, {}, "opendir failing"},
    {{fs::Call::readDirectory, EIO}, {}, "readdir failing"},
    {{fs::Call::stat, EACCES}, {}, "stat failing"},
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

// --- The restore and the check ---

using test::Snapshot;
using Contents = std::map<std::string, Bytes>;

// The faults swept for --restore and --check: every kind of call the door knows.
const Fault everyKind[] = {
    {fs::Call::open, EACCES},           {fs::Call::openUnnamed, EOPNOTSUPP}, {fs::Call::read, EIO},
    {fs::Call::write, ENOSPC},          {fs::Call::syncFile, EIO},           {fs::Call::syncDirectory, EIO},
    {fs::Call::rename, EIO},            {fs::Call::renameNoReplace, EIO},    {fs::Call::renameNoReplace, EINVAL},
    {fs::Call::link, EIO},              {fs::Call::changeMode, EPERM},       {fs::Call::changeOwner, EPERM},
    {fs::Call::unlink, EACCES},         {fs::Call::openDirectory, EMFILE},   {fs::Call::readDirectory, EIO},
    {fs::Call::stat, EACCES},
};

// Where a restore starts, and how a restore without faults ends from there.
struct StartingState {
    std::string what;
    Snapshot snapshot;
    // true: status 0 and the files as before the run (or, after a downgrade, as before the
    // downgrade); false: status 1, unchanged
    bool restores;
};

// What the tests of the restore know of a data set: the 1.10 files as they stood before the
// run, and the new files the run makes of them; after a downgrade, the converted directory as it
// stood before the downgrade, and the 1.10 files the downgrade makes of it.
struct Known {
    Contents beforeTheRun;
    std::vector<Bytes> conversions;
    // What a restore from the directory as before the run gives: 0 for an empty one, 1 for a
    // converted one whose new files were changed since (a restore refuses to remove them).
    int statusOfARestoreThen = 0;
};

Known placeAndKnow(const Data& data)
{
    placeOldFiles(data);
    return {contents(test::takeSnapshot()), {}};
}

// How the work was cut short: which of the recorded states it may leave.
using Ending = std::vector<Snapshot> (*)(const test::SnapshotRecorder&);
std::vector<Snapshot> killedAnywhere(const test::SnapshotRecorder& recorder)
{
    return recorder.afterKills();
}
std::vector<Snapshot> powerLost(const test::SnapshotRecorder& recorder)
{
    return recorder.afterPowerLosses();
}
std::vector<Snapshot> powerLostInAnyOrder(const test::SnapshotRecorder& recorder)
{
    return recorder.afterPowerLossesInAnyOrder();
}

// Runs the whole program's run in an empty directory under `background` faults, recording the
// states it goes through.
std::vector<Snapshot> statesOfARun(const Data& data, const std::vector<Fault>& background, Ending ending)
{
    ScratchDir dir;
    placeOldFiles(data);
    applyFaults({{fs::Call::open, 0}, background, ""}, 0);
    test::SnapshotRecorder recorder;
    const RunResult run = runHere();
    fs::resetFaults();
    EXPECT_EQ(run.status, 0) << run.err;
    return ending(recorder);
}

Snapshot convertedSnapshot(const Data& data, const std::function<void()>& change = [] {})
{
    ScratchDir dir;
    placeOldFiles(data);
    fs::resetFaults();
    EXPECT_EQ(runHere().status, 0);
    change();
    return test::takeSnapshot();
}

const std::vector<Fault> noReplaceMissing = {{fs::Call::renameNoReplace, EINVAL, ~0u}};
const std::vector<Fault> noReplaceNorUnnamed = {{fs::Call::renameNoReplace, EINVAL, ~0u}, {fs::Call::openUnnamed, EOPNOTSUPP, ~0u}};

// Where the starting states come from; the sweeps over them are run one origin at a time.
enum class Origin { theUser, runWithRenameat2, runWithLinkAndUnlink, runWithLinkAndNamedTemporaries, aDowngrade };
const Origin origins[] = {Origin::theUser, Origin::runWithRenameat2, Origin::runWithLinkAndUnlink,
                          Origin::runWithLinkAndNamedTemporaries, Origin::aDowngrade};

// A converted directory whose node file the 1.22P processor changed since, as a downgrade finds it.
Snapshot usedSnapshot(const Data& data)
{
    return convertedSnapshot(data, [] {
        Bytes nod = readFileBytes("ZUMEK.NOD");
        nod[286 + 272] ^= 1;  // the second node's first setting
        writeFileBytes("ZUMEK.NOD", nod);
    });
}

// A used directory downgraded `steps` of the way (see downgradeSteps), then changed.
Snapshot downgradedSnapshot(const Data& data, int steps, const std::function<void()>& change = [] {})
{
    ScratchDir dir;
    test::placeSnapshot(usedSnapshot(data));
    test::downgradeSteps(steps);
    change();
    return test::takeSnapshot();
}

std::vector<StartingState> startingStates(const Data& data, Origin origin)
{
    std::vector<StartingState> states;
    if (origin == Origin::aDowngrade) {
        for (int steps = 1; steps <= 6; ++steps) {
            states.push_back({"a downgrade cut short after its step " + std::to_string(steps), downgradedSnapshot(data, steps), true});
        }
        states.push_back({"a downgraded directory, ZUMEK.ARE edited since", downgradedSnapshot(data, 6, [] {
                              Bytes are = readFileBytes("ZUMEK.ARE");
                              are[5] ^= 1;
                              writeFileBytes("ZUMEK.ARE", are);
                          }),
                          false});
        return states;
    }
    if (origin == Origin::theUser) {
        states.push_back({"a converted directory", convertedSnapshot(data), true});
        states.push_back({"a converted directory, ZUMEK.NOD edited since",
                          convertedSnapshot(data, [] {
                              Bytes nod = readFileBytes("ZUMEK.NOD");
                              nod[5] ^= 1;
                              writeFileBytes("ZUMEK.NOD", nod);
                          }),
                          false});
        states.push_back({"a converted directory, ZUMEK.N11 deleted since", convertedSnapshot(data, [] { ::unlink("ZUMEK.N11"); }), false});
        return states;
    }
    const char* what = origin == Origin::runWithRenameat2       ? "renameat2 and O_TMPFILE"
                       : origin == Origin::runWithLinkAndUnlink ? "link and unlink, O_TMPFILE"
                                                                : "link and unlink, named temporaries";
    const std::vector<Fault> background = origin == Origin::runWithRenameat2       ? std::vector<Fault>{}
                                          : origin == Origin::runWithLinkAndUnlink ? noReplaceMissing
                                                                                   : noReplaceNorUnnamed;
    // States that differ only in what a temporary holds are one state to a restore, which
    // removes temporaries without reading them.
    std::vector<Snapshot> seen;
    const std::vector<Snapshot> killed = statesOfARun(data, background, killedAnywhere);
    for (std::size_t i = 1; i < killed.size(); ++i) {
        Snapshot shape = killed[i];
        for (auto& [name, file] : shape.names) {
            if (isTemporaryName(name)) {
                file.bytes.clear();
            }
        }
        if (std::find(seen.begin(), seen.end(), shape) == seen.end()) {
            seen.push_back(shape);
            states.push_back({std::string("a run killed (") + what + ") at its state " + std::to_string(i), killed[i], true});
        }
    }
    return states;
}

// The files of `before` that are not provably ours (the run's conversions, temporaries and held
// files of a restore that match a conversion): what no restore may remove.
std::vector<Bytes> notOurs(const Snapshot& before, const std::vector<Bytes>& conversions)
{
    std::vector<Bytes> kept;
    for (const auto& [name, file] : before.names) {
        if (std::find(conversions.begin(), conversions.end(), file.bytes) == conversions.end() && !isTemporaryName(name)) {
            kept.push_back(file.bytes);
        }
    }
    return kept;
}

// After a restore under a fault: a documented status, nothing lost that was not ours, and a
// restore without faults then ends as the starting state's row says.
void checkRestoreOutcome(const StartingState& start, const Known& known, const RunResult& restore, const std::string& label)
{
    ASSERT_TRUE(restore.status == 0 || restore.status == 1) << label << ": status " << restore.status;
    const Contents after = contents(test::takeSnapshot());
    if (restore.status == 0) {
        EXPECT_TRUE(start.restores) << label << ": a refused state restored\n" << restore.out << restore.err;
        EXPECT_TRUE(after == known.beforeTheRun) << label << ":" << test::namesOf(after) << "\n" << restore.out << restore.err;
    } else {
        EXPECT_NE(restore.err, "") << label << ": status 1 without a reason";
    }
    const auto held = [&after](const Bytes& bytes) {
        return std::any_of(after.begin(), after.end(), [&](const auto& named) { return named.second == bytes; });
    };
    for (const Bytes& bytes : notOurs(start.snapshot, known.conversions)) {
        EXPECT_TRUE(held(bytes)) << label << ": a file that was not ours is gone:" << test::namesOf(after) << "\n" << restore.out << restore.err;
    }
    const RunResult again = test::restoreHere();
    const Contents settled = contents(test::takeSnapshot());
    if (start.restores) {
        // A restore that got all back but failed at removing a file of ours leaves the state
        // before the run too.
        const int expected = after == known.beforeTheRun ? known.statusOfARestoreThen : 0;
        EXPECT_EQ(again.status, expected) << label << ", the restore after it\n" << again.out << again.err;
        EXPECT_TRUE(settled == known.beforeTheRun) << label << ", the restore after it:" << test::namesOf(settled) << "\n" << again.err;
    } else {
        EXPECT_EQ(again.status, 1) << label << ", the restore after it\n" << again.out;
        EXPECT_TRUE(settled == contents(start.snapshot)) << label << ", the restore after it:" << test::namesOf(settled) << "\n" << again.err;
    }
}

Known knownOf(const Data& data, Origin origin)
{
    Known known;
    if (origin == Origin::aDowngrade) {
        ScratchDir dir;
        test::placeSnapshot(usedSnapshot(data));
        known.beforeTheRun = contents(test::takeSnapshot());
        known.statusOfARestoreThen = 1;
        test::downgradeSteps();
        for (const char* name : {"ZUMEK.CFG", "ZUMEK.ARE", "ZUMEK.NOD"}) {
            known.conversions.push_back(readFileBytes(name));
        }
        return known;
    }
    {
        ScratchDir dir;
        known = placeAndKnow(data);
    }
    const Contents converted = contents(convertedSnapshot(data));
    for (const char* name : {"ZUMEK.CFG", "ZUMEK.ARE", "ZUMEK.NOD"}) {
        known.conversions.push_back(converted.at(name));
    }
    return known;
}

// From `start`, runs `action` (which returns what the program printed) once without a fault, then
// once with each of its calls of each kind failing in turn, and hands each outcome to `check`
// with the call that failed (none for the first) and a label that says which, or "no fault".
template <typename Action, typename Check>
void sweepEveryCall(const StartingState& start, Action action, Check check)
{
    for (const Fault& fault : everyKind) {
        unsigned calls = 0;
        for (unsigned k = 0; k <= calls; ++k) {
            ScratchDir dir;
            test::placeSnapshot(start.snapshot);
            applyFaults({fault, {}, ""}, k);
            const RunResult result = action();
            if (k == 0) {
                calls = fs::callsMade(fault.call);
            }
            fs::resetFaults();
            const std::optional<fs::Call> failed = k == 0 ? std::nullopt : std::optional<fs::Call>(fault.call);
            check(result, failed,
                  k == 0 ? start.what + ", no fault"
                         : start.what + ", " + fs::callName(fault.call) + " #" + std::to_string(k) + " failing with "
                               + std::strerror(fault.error));
        }
    }
}

// The calls by which the check looks at the directory and its files: one that fails leaves the
// check without what it must know, so it must say so with a status other than 0.
bool looksAtTheFiles(std::optional<fs::Call> call)
{
    return call == fs::Call::open || call == fs::Call::read || call == fs::Call::openDirectory
        || call == fs::Call::readDirectory || call == fs::Call::stat;
}

class FaultSweepFrom : public testing::TestWithParam<Origin> {};

TEST_P(FaultSweepFrom, EveryFailureOfARestoreEndsInADocumentedState)
{
    const Data data;
    const Known known = knownOf(data, GetParam());
    for (const StartingState& start : startingStates(data, GetParam())) {
        sweepEveryCall(start, test::restoreHere, [&](const RunResult& restore, std::optional<fs::Call>, const std::string& label) {
            checkRestoreOutcome(start, known, restore, label);
        });
    }
}

// The same, with the node file's comparison begun on a second thread as for a large node file:
// there the k-th call may come from either thread.
TEST_P(FaultSweepFrom, EveryFailureOfARestoreWithTheNodesComparedAlongsideEndsInADocumentedState)
{
    const Data data;
    const Known known = knownOf(data, GetParam());
    for (const StartingState& start : startingStates(data, GetParam())) {
        sweepEveryCall(start, test::restoreAlongsideHere, [&](const RunResult& restore, std::optional<fs::Call>, const std::string& label) {
            checkRestoreOutcome(start, known, restore, label + " (nodes compared alongside)");
        });
    }
}

// A restore killed after any of its calls leaves a state that the next restore puts right.
TEST_P(FaultSweepFrom, ARestoreKilledAtAnyStepIsFinishedByTheNext)
{
    const Data data;
    const Known known = knownOf(data, GetParam());
    for (const StartingState& start : startingStates(data, GetParam())) {
        for (const std::vector<Fault>* background : {&noReplaceNorUnnamed, static_cast<const std::vector<Fault>*>(nullptr)}) {
            std::vector<Snapshot> killed;
            {
                ScratchDir dir;
                test::placeSnapshot(start.snapshot);
                applyFaults({{fs::Call::open, 0}, background ? *background : std::vector<Fault>{}, ""}, 0);
                test::SnapshotRecorder recorder;
                (void)test::restoreHere();
                fs::resetFaults();
                killed = recorder.afterKills();
            }
            for (std::size_t i = 0; i < killed.size(); ++i) {
                ScratchDir dir;
                test::placeSnapshot(killed[i]);
                checkRestoreOutcome(start, known, test::restoreHere(),
                                    start.what + (background ? ", link fallback" : "") + ", restore killed at state " + std::to_string(i));
            }
        }
    }
}

TEST_P(FaultSweepFrom, EveryFailureOfACheckChangesNothing)
{
    const Data data;
    for (const StartingState& start : startingStates(data, GetParam())) {
        int statusWithoutFault = -1;
        sweepEveryCall(start, test::checkHere, [&](const RunResult& check, std::optional<fs::Call> failed, const std::string& label) {
            if (statusWithoutFault < 0) {
                statusWithoutFault = check.status;  // the sweep's first check has no fault
            }
            EXPECT_TRUE(check.status >= 0 && check.status <= 4) << label << ": status " << check.status;
            // A failure never makes a directory that the run would stop in look convertible.
            EXPECT_TRUE(check.status != 0 || statusWithoutFault == 0) << label << "\n" << check.out;
            // A failure to look is told: never "would convert" on what could not be seen.
            EXPECT_TRUE(check.status != 0 || !looksAtTheFiles(failed)) << label << "\n" << check.out;
            EXPECT_TRUE(test::sameFiles(test::takeSnapshot(), start.snapshot)) << label << ": the check changed the directory";
        });
    }
}

const char* nameOf(Origin origin)
{
    switch (origin) {
    case Origin::theUser: return "TheUser";
    case Origin::runWithRenameat2: return "ARunWithRenameat2";
    case Origin::runWithLinkAndUnlink: return "ARunWithLinkAndUnlink";
    case Origin::runWithLinkAndNamedTemporaries: return "ARunWithLinkAndNamedTemporaries";
    case Origin::aDowngrade: return "ADowngrade";
    }
    return "";
}

// For GoogleTest, which names each test of the sweep by its origin.
void PrintTo(Origin origin, std::ostream* out)
{
    *out << nameOf(origin);
}

INSTANTIATE_TEST_SUITE_P(StartingStates, FaultSweepFrom, testing::ValuesIn(origins),
                         [](const auto& origin) { return nameOf(origin.param); });

// A power loss after any call of a run or a restore on a file system without no-replace renames,
// with what was not yet synced dropped: the restore puts every such state back as before the
// run, and the next run converts it or stops with status 1, leaving it for the restore. The
// directory operations since the last sync of the directory last in their order, or (the second
// test) any of them may last and any not.
void checkEveryStateAPowerLossLeaves(Ending ending)
{
    const Data data;
    const Known known = knownOf(data, Origin::theUser);
    std::vector<std::pair<std::string, Snapshot>> lost;
    for (const auto& [what, background] : {std::pair{"O_TMPFILE", &noReplaceMissing}, std::pair{"named temporaries", &noReplaceNorUnnamed}}) {
        for (const Snapshot& state : statesOfARun(data, *background, ending)) {
            lost.emplace_back(std::string("a run (") + what + ")", state);
        }
    }
    {
        ScratchDir dir;
        test::placeSnapshot(convertedSnapshot(data));
        applyFaults({{fs::Call::open, 0}, noReplaceMissing, ""}, 0);
        test::SnapshotRecorder recorder;
        EXPECT_EQ(test::restoreHere().status, 0);
        fs::resetFaults();
        for (const Snapshot& state : ending(recorder)) {
            lost.emplace_back("a restore", state);
        }
    }
    const std::vector<FileCase> files = filesOf(data);
    for (std::size_t i = 0; i < lost.size(); ++i) {
        const std::string label = lost[i].first + ", power lost at state " + std::to_string(i);
        {
            ScratchDir dir;
            test::placeSnapshot(lost[i].second);
            checkRestoreOutcome({label, lost[i].second, true}, known, test::restoreHere(), label);
        }
        ScratchDir dir;
        test::placeSnapshot(lost[i].second);
        const RunResult run = runHere();
        if (run.status == 0) {
            for (const FileCase& f : files) {
                EXPECT_EQ(readFileBytes(f.kept), *f.old) << label << ", the next run: " << f.kept;
                EXPECT_EQ(compareWithExpected(f.expected, readFileBytes(f.current)), "") << label << ", the next run: " << f.current;
            }
        } else {
            EXPECT_EQ(run.status, 1) << label << ", the next run\n" << run.out << run.err;
            const RunResult restore = test::restoreHere();
            EXPECT_EQ(restore.status, 0) << label << ", the restore after the next run\n" << restore.err;
            EXPECT_TRUE(contents(test::takeSnapshot()) == known.beforeTheRun) << label << ", the restore after the next run";
        }
    }
}

// The same for a restore after a downgrade, from every state a downgrade may leave: each state a
// power loss leaves is put back as before the downgrade by the next restore.
TEST(FaultSweep, EveryStateAPowerLossLeavesInARestoreAfterADowngradeIsPutRight)
{
    const Data data;
    const Known known = knownOf(data, Origin::aDowngrade);
    for (const StartingState& start : startingStates(data, Origin::aDowngrade)) {
        if (!start.restores) {
            continue;
        }
        for (const Ending ending : {powerLost, powerLostInAnyOrder}) {
            std::vector<Snapshot> lost;
            {
                ScratchDir dir;
                test::placeSnapshot(start.snapshot);
                applyFaults({{fs::Call::open, 0}, noReplaceMissing, ""}, 0);
                test::SnapshotRecorder recorder;
                EXPECT_EQ(test::restoreHere().status, 0) << start.what;
                fs::resetFaults();
                lost = ending(recorder);
            }
            EXPECT_GT(lost.size(), 1u) << start.what;
            for (std::size_t i = 0; i < lost.size(); ++i) {
                const std::string label = start.what + ", a restore, power lost at state " + std::to_string(i);
                ScratchDir dir;
                test::placeSnapshot(lost[i]);
                checkRestoreOutcome({label, lost[i], true}, known, test::restoreHere(), label);
            }
        }
    }
}

TEST(FaultSweep, EveryStateAPowerLossLeavesIsPutRight)
{
    checkEveryStateAPowerLossLeaves(powerLost);
}

TEST(FaultSweep, EveryStateAPowerLossLeavesIsPutRightWhateverDirectoryChangesLasted)
{
    checkEveryStateAPowerLossLeaves(powerLostInAnyOrder);
}

}  // namespace
}  // namespace zumgrade
