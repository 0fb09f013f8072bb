// Whole downgrades inside the test process with one file operation made to fail (every kind of
// call, every k), and downgrades killed after each of their calls: the current 1.22P data is never
// lost, each file stands whole or not at all, a restore then puts the current files back, and a
// second downgrade finishes or stops changing nothing.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "directory_snapshots.h"
#include "format/data_files.h"
#include "platform/file_system.h"
#include "platform/temporary_names.h"
#include "run_here.h"
#include "sample_data/old_data_set.h"
#include "support/scratch_dir.h"

namespace zumgrade {
namespace {

using test::RunResult;
using test::Snapshot;
using Bytes = std::vector<std::uint8_t>;
using Contents = std::map<std::string, Bytes>;

struct Fault {
    fs::Call call;
    int error;
};

// Faults that stay on for a whole downgrade, to take the platform's fallbacks.
struct Background {
    const char* what;
    std::vector<Fault> faults;
};
const Background backgrounds[] = {
    {"renameat2 and O_TMPFILE", {}},
    {"link and unlink, O_TMPFILE", {{fs::Call::renameNoReplace, EINVAL}}},
    {"link and unlink, named temporaries", {{fs::Call::renameNoReplace, EINVAL}, {fs::Call::openUnnamed, EOPNOTSUPP}}},
};

void applyFaults(const Background& background, const Fault* fault = nullptr, unsigned k = 0)
{
    fs::resetFaults();
    for (const Fault& f : background.faults) {
        fs::failCall(f.call, 1, f.error, ~0u);
    }
    if (fault != nullptr) {
        fs::failCall(fault->call, k, fault->error);
    }
}

// A converted directory, where every downgrade here starts, and the directory a downgrade
// without faults leaves: the current files under their kept names, the 1.10 files under theirs.
struct Known {
    Snapshot converted;
    Contents downgraded;
};

Known knowDowngrade()
{
    const sample::OldDataSet set = sample::makeSampleDataSet({21, 12, 12, 3});
    Known known;
    test::ScratchDir dir;
    test::writeFileBytes("ZUMEK.CFG", sample::oldConfigFile(set.config));
    test::writeFileBytes("ZUMEK.ARE", sample::oldAreaFile(set.areas));
    test::writeFileBytes("ZUMEK.NOD", sample::oldNodeFile(set.nodes));
    fs::resetFaults();
    EXPECT_EQ(test::runHere().status, 0);
    known.converted = test::takeSnapshot();
    const RunResult downgrade = test::downgradeHere();
    EXPECT_EQ(downgrade.status, 0) << downgrade.out << downgrade.err;
    known.downgraded = contents(test::takeSnapshot());
    return known;
}

// What holds in every state a downgrade leaves, however it ended: each current file's bytes stand
// under its name or its kept name, each name holds the current file or the whole 1.10 file or
// nothing, the kept 1.10 files of the upgrade are untouched, and nothing else stands but (after a
// kill) a temporary of ours.
void expectDataSafe(const Known& known, const std::string& label)
{
    const Contents start = contents(known.converted);
    Contents now = contents(test::takeSnapshot());
    for (const DataFile& file : dataFiles) {
        const std::string name(file.name);
        const std::string aside(file.downgradeKeptName);
        const std::string kept(file.keptName);
        const Bytes& current = start.at(name);
        const bool underName = now.count(name) && now.at(name) == current;
        const bool underKeptName = now.count(aside) && now.at(aside) == current;
        EXPECT_TRUE(underName || underKeptName) << label << ": the current " << name << " is lost:" << test::namesOf(now);
        if (now.count(name)) {
            EXPECT_TRUE(underName || now.at(name) == known.downgraded.at(name)) << label << ": " << name << " is neither file whole";
        }
        if (now.count(aside)) {
            EXPECT_TRUE(underKeptName) << label << ": " << aside << " is not the current file";
        }
        EXPECT_EQ(now[kept], start.at(kept)) << label << ": " << kept;
        now.erase(name);
        now.erase(aside);
        now.erase(kept);
    }
    for (const auto& [name, bytes] : now) {
        EXPECT_TRUE(isTemporaryName(name)) << label << ": " << name << " was left";
    }
}

// A downgrade without faults from the state at hand: it finishes, or it stops with status 1 and
// changes nothing but the temporaries it removes.
void expectASecondDowngradeFinishesOrTouchesNothing(const Known& known, const std::string& label)
{
    Contents before = contents(test::takeSnapshot());
    std::erase_if(before, [](const auto& named) { return isTemporaryName(named.first); });
    fs::resetFaults();
    const RunResult again = test::downgradeHere();
    const Contents after = contents(test::takeSnapshot());
    if (again.status == 0) {
        EXPECT_TRUE(after == known.downgraded) << label << ", the downgrade after it:" << test::namesOf(after);
    } else {
        EXPECT_EQ(again.status, 1) << label << ", the downgrade after it\n" << again.out << again.err;
        EXPECT_NE(again.err, "") << label << ", the downgrade after it: status 1 without a reason";
        EXPECT_TRUE(after == before) << label << ", the downgrade after it changed the directory:" << test::namesOf(after);
    }
}

// A restore without faults from `state`, in a directory of its own: once the downgrade has
// renamed anything, it puts the current files back under their names, as before the downgrade,
// wherever the downgrade stopped. (Before that the directory is a converted one, which a restore
// takes back to 1.10.)
void expectARestoreBringsTheCurrentFilesBack(const Known& known, const Snapshot& state, const std::string& label)
{
    Contents files = contents(state);
    std::erase_if(files, [](const auto& named) { return isTemporaryName(named.first); });
    if (files == contents(known.converted)) {
        return;
    }
    test::ScratchDir dir;
    test::placeSnapshot(state);
    fs::resetFaults();
    const RunResult restore = test::restoreHere();
    const Contents after = contents(test::takeSnapshot());
    EXPECT_EQ(restore.status, 0) << label << ", the restore after it\n" << restore.out << restore.err;
    EXPECT_TRUE(after == contents(known.converted)) << label << ", the restore after it:" << test::namesOf(after) << "\n"
                                                    << restore.err;
}

const Fault everyKind[] = {
    {fs::Call::open, EACCES},         {fs::Call::openUnnamed, EACCES},   {fs::Call::read, EIO},
    {fs::Call::write, ENOSPC},        {fs::Call::syncFile, EIO},         {fs::Call::syncDirectory, EIO},
    {fs::Call::rename, EIO},          {fs::Call::renameNoReplace, EIO},  {fs::Call::link, EIO},
    {fs::Call::changeMode, EPERM},    {fs::Call::changeOwner, EPERM},    {fs::Call::unlink, EACCES},
    {fs::Call::openDirectory, EMFILE}, {fs::Call::readDirectory, EIO},   {fs::Call::stat, EACCES},
};

// The downgrade on one thread, as for these small files, and with the node file downgraded on a
// second thread, as for large ones; there the k-th call may come from either thread.
struct Mode {
    const char* what;
    DowngradeOverlap overlap;
};
const Mode modes[] = {{"one thread", {}}, {"nodes alongside", {0}}};

// For GoogleTest, which names each sweep by its mode.
void PrintTo(const Mode& mode, std::ostream* out)
{
    *out << mode.what;
}

// From the converted directory, the downgrade once without a fault, then once with each of its
// calls of the fault's kind failing in turn; `statusesSeen` receives each "call -> status".
void sweepOneKind(const Known& known, const Mode& mode, const Background& background, const Fault& fault,
                  std::set<std::string>& statusesSeen)
{
    const Contents start = contents(known.converted);
    unsigned calls = 0;
    for (unsigned k = 0; k <= calls; ++k) {
        test::ScratchDir dir;
        test::placeSnapshot(known.converted);
        applyFaults(background, k == 0 ? nullptr : &fault, k);
        const RunResult run = test::downgradeHere(false, mode.overlap);
        if (k == 0) {
            calls = fs::callsMade(fault.call);
        }
        fs::resetFaults();
        const std::string label = std::string(mode.what) + ", " + background.what + ", " + fs::callName(fault.call) + " #" +
                                  std::to_string(k) + " failing with " + std::strerror(fault.error);
        const Contents now = contents(test::takeSnapshot());
        ASSERT_TRUE(std::set<int>({0, 1, 2, 3, 4}).count(run.status)) << label << ": status " << run.status;
        EXPECT_EQ(run.out.ends_with("\n  Conversion Sucessful\n\n"), run.status == 0) << label << "\n" << run.out;
        EXPECT_TRUE(findTemporaries().empty()) << label << ": a temporary was left";
        expectDataSafe(known, label);
        if (run.status == 0) {
            EXPECT_TRUE(now == known.downgraded) << label << ":" << test::namesOf(now);
        } else if (run.status != 3 && run.err.find("could not rename") == std::string::npos) {
            // Stopped before its renames, or with its renames undone: as it began.
            EXPECT_TRUE(now == start) << label << ":" << test::namesOf(now) << "\n" << run.out << run.err;
        }
        statusesSeen.insert(std::string(fs::callName(fault.call)) + " -> " + std::to_string(run.status));
        if (run.status != 0) {
            expectARestoreBringsTheCurrentFilesBack(known, test::takeSnapshot(), label);
            expectASecondDowngradeFinishesOrTouchesNothing(known, label);
        }
    }
}

class DowngradeFaultSweepIn : public testing::TestWithParam<Mode> {};

TEST_P(DowngradeFaultSweepIn, EveryFailureOfEveryCallEndsWithTheCurrentDataSafe)
{
    const Known known = knowDowngrade();
    std::set<std::string> statusesSeen;
    for (const Background& background : backgrounds) {
        for (const Fault& fault : everyKind) {
            sweepOneKind(known, GetParam(), background, fault, statusesSeen);
        }
    }
    // The sweep reaches every kind of outcome, not only the first failure of each kind.
    for (const char* reached : {"read -> 2", "read -> 4", "write -> 3", "fsync of a directory -> 3", "renameat2 -> 1",
                                "fchown -> 0"}) {
        EXPECT_TRUE(statusesSeen.count(reached)) << reached;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, DowngradeFaultSweepIn, testing::ValuesIn(modes), [](const auto& mode) {
    return mode.param.overlap.nodeBytesForAlongside == 0 ? std::string("NodesAlongside") : std::string("OneThread");
});

TEST(DowngradeFaultSweep, AfterAKillAtAnyStepTheDataIsSafeAndARestoreBringsItBack)
{
    const Known known = knowDowngrade();
    for (const Background& background : backgrounds) {
        std::vector<Snapshot> killed;
        {
            test::ScratchDir dir;
            test::placeSnapshot(known.converted);
            applyFaults(background);
            test::SnapshotRecorder recorder;
            EXPECT_EQ(test::downgradeHere().status, 0);
            fs::resetFaults();
            killed = recorder.afterKills();
        }
        ASSERT_GT(killed.size(), 3u) << background.what;
        for (std::size_t i = 0; i < killed.size(); ++i) {
            const std::string label = std::string(background.what) + ", killed at state " + std::to_string(i);
            test::ScratchDir dir;
            test::placeSnapshot(killed[i]);
            expectDataSafe(known, label);
            expectARestoreBringsTheCurrentFilesBack(known, killed[i], label);
            expectASecondDowngradeFinishesOrTouchesNothing(known, label);
        }
    }
}

}  // namespace
}  // namespace zumgrade
