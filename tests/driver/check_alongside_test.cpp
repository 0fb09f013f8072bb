// --check beside runs and restores of the same directory: it looks at the directory's lock without
// keeping a run out, so no run and no restore ever stops because a check was looking.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "directory_state.h"
#include "support/run_program.h"

namespace zumgrade {
namespace {

using test::placeSampleFiles;
using test::runProgram;
using test::ScratchDir;

// A shared lock on the current directory, as a check's look takes it, for as long as it lives.
class SharedLook {
public:
    SharedLook() : fd_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        EXPECT_GE(fd_, 0);
        EXPECT_EQ(flock(fd_, LOCK_SH | LOCK_NB), 0);
    }
    ~SharedLook() { release(); }
    SharedLook(const SharedLook&) = delete;
    SharedLook& operator=(const SharedLook&) = delete;

    void release()
    {
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_;
};

// A run and a restore that start while a check's look holds the lock wait that moment out.
TEST(CheckAlongside, ARunAndARestoreWaitOutACheckLookingAtTheLock)
{
    ScratchDir dir;
    placeSampleFiles();
    for (const std::vector<std::string>& command : {std::vector<std::string>{}, {"--restore"}}) {
        SharedLook look;
        std::thread letGo([&look] {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            look.release();
        });
        const auto run = runProgram(ZUMGRADE_EXE, command);
        letGo.join();
        EXPECT_EQ(run.exitStatus, 0) << (command.empty() ? "the run" : command.front()) << "\n" << run.out << run.err;
    }
}

// Checks look at the same time as each other: one looking is no run holding the directory.
TEST(CheckAlongside, ACheckLookingIsNoRunForAnotherCheck)
{
    ScratchDir dir;
    placeSampleFiles();
    const SharedLook look;
    const auto check = runProgram(ZUMGRADE_EXE, {"--check"});
    EXPECT_EQ(check.exitStatus, 0) << check.out;
    EXPECT_NE(check.out.find("  lock                free\n"), std::string::npos) << check.out;
}

// Four checks in loops against runs and restores in turn: every run and every restore succeeds.
// A check that looks while a run or a restore renames sees the directory half-way (a file gone
// between its listing and its open), so its verdict may be any the check gives; but it ends as a
// check ends, with one of them.
TEST(CheckAlongside, ChecksInLoopsNeverMakeARunOrARestoreFail)
{
    ScratchDir dir;
    placeSampleFiles();
    runProgram(ZUMGRADE_EXE, {"--version"});  // makes the runnable copy before the threads start
    std::atomic<bool> stop = false;
    std::atomic<unsigned> checks = 0;
    std::atomic<unsigned> strangeChecks = 0;
    std::vector<std::thread> loops;
    for (int i = 0; i < 4; ++i) {
        loops.emplace_back([&] {
            while (!stop) {
                const auto check = runProgram(ZUMGRADE_EXE, {"--check"});
                ++checks;
                if (check.exitStatus != 0 && check.exitStatus != 1 && check.exitStatus != 2 && check.exitStatus != 4) {
                    ++strangeChecks;
                }
            }
        });
    }
    constexpr int pairs = 150;
    int failedRuns = 0;
    int failedRestores = 0;
    for (int i = 0; i < pairs; ++i) {
        const auto run = runProgram(ZUMGRADE_EXE);
        const auto restore = runProgram(ZUMGRADE_EXE, {"--restore"});
        failedRuns += run.exitStatus != 0;
        failedRestores += restore.exitStatus != 0;
        EXPECT_EQ(run.exitStatus, 0) << "run " << i << "\n" << run.err;
        EXPECT_EQ(restore.exitStatus, 0) << "restore " << i << "\n" << restore.err;
        if (run.exitStatus != 0 || restore.exitStatus != 0) {
            break;
        }
    }
    stop = true;
    for (std::thread& loop : loops) {
        loop.join();
    }
    EXPECT_EQ(failedRuns + failedRestores, 0);
    EXPECT_GT(checks, static_cast<unsigned>(pairs)) << "the checks ran alongside";
    EXPECT_EQ(strangeChecks, 0u);
}

}  // namespace
}  // namespace zumgrade
