// --restore with the node file's comparison begun on a second thread, as for a large node file:
// the same lines, the same status and the same directory afterwards as on one thread, whichever
// comparison refuses.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "directory_state.h"
#include "run_here.h"

namespace zumgrade {
namespace {

using test::directoryState;
using test::DirectoryState;
using test::readFileBytes;
using test::ScratchDir;
using test::writeFileBytes;

void flipByte(const char* name, std::size_t at)
{
    auto bytes = readFileBytes(name);
    bytes.at(at) ^= 1;
    writeFileBytes(name, bytes);
}

// A converted directory of the sample files, changed by `change`.
DirectoryState convertedThen(const std::function<void()>& change)
{
    ScratchDir dir;
    test::placeSampleFiles({200, 40, 40, 4});
    EXPECT_EQ(test::runHere().status, 0);
    change();
    return directoryState();
}

struct Finished {
    test::RunResult restore;
    DirectoryState after;
};

Finished restoreFrom(const DirectoryState& start, test::RunResult (*restore)())
{
    ScratchDir dir;
    for (const auto& [name, bytes] : start) {
        writeFileBytes(name, bytes);
    }
    Finished finished{restore(), {}};
    finished.after = directoryState();
    return finished;
}

TEST(RestoreAlongside, TellsAndLeavesWhatTheRestoreOnOneThreadDoes)
{
    struct Start {
        const char* what;
        std::function<void()> change;
        int status;
    };
    const Start starts[] = {
        {"a converted directory", [] {}, 0},
        {"ZUMEK.NOD changed", [] { flipByte("ZUMEK.NOD", 300); }, 1},
        // The node file's comparison is under way when the area file's refuses: the node file is
        // never moved aside.
        {"ZUMEK.ARE changed", [] { flipByte("ZUMEK.ARE", 5); }, 1},
        {"ZUMEK.CFG changed", [] { flipByte("ZUMEK.CFG", 2); }, 1},
        {"ZUMEK.N11 changed", [] { flipByte("ZUMEK.N11", 40); }, 1},
        {"ZUMEK.N11 cut short", [] {
             auto bytes = readFileBytes("ZUMEK.N11");
             bytes.resize(bytes.size() / 2);
             writeFileBytes("ZUMEK.N11", bytes);
         }, 1},
        // A restore stopped after it moved the node file aside: the next one compares it there.
        {"the node file held by a stopped restore", [] { ::rename("ZUMEK.NOD", ".zumgrade-restoring-ZUMEK.NOD"); }, 0},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.what);
        const DirectoryState before = convertedThen(start.change);
        const Finished inTurn = restoreFrom(before, test::restoreHere);
        const Finished alongside = restoreFrom(before, test::restoreAlongsideHere);
        EXPECT_EQ(inTurn.restore.status, start.status) << inTurn.restore.out << inTurn.restore.err;
        EXPECT_EQ(alongside.restore.status, inTurn.restore.status);
        EXPECT_EQ(alongside.restore.out, inTurn.restore.out);
        EXPECT_EQ(alongside.restore.err, inTurn.restore.err);
        EXPECT_TRUE(alongside.after == inTurn.after);
    }
}

}  // namespace
}  // namespace zumgrade
