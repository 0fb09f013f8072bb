// Runs of the program on a directory as a real installation has it: modes, owners, symlinks,
// things that are not files, a second run at the same time, what a stopped run left behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/directory_lock.h"
#include "run_output.h"
#include "sample_data/old_data_set.h"
#include "support/address_space_limit.h"
#include "support/file_size_limit.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

namespace zumgrade {
namespace {

using test::directoryEntries;
using test::readFileBytes;
using test::runProgram;
using test::ScratchDir;
using test::writeFileBytes;
using Bytes = std::vector<std::uint8_t>;
using Names = std::vector<std::string>;

const Names keptNames{"ZUMEK.A11", "ZUMEK.C11", "ZUMEK.N11"};
const Names allNames{"ZUMEK.A11", "ZUMEK.ARE", "ZUMEK.C11", "ZUMEK.CFG", "ZUMEK.N11", "ZUMEK.NOD"};

sample::OldDataSet placeSample(const sample::SampleSize& size = {31, 10, 10, 3})
{
    const sample::OldDataSet set = sample::makeSampleDataSet(size);
    writeFileBytes("ZUMEK.CFG", sample::oldConfigFile(set.config));
    writeFileBytes("ZUMEK.ARE", sample::oldAreaFile(set.areas));
    writeFileBytes("ZUMEK.NOD", sample::oldNodeFile(set.nodes));
    return set;
}

struct stat statOf(const std::string& name)
{
    struct stat info{};
    EXPECT_EQ(stat(name.c_str(), &info), 0) << name;
    return info;
}

TEST(Installation, NewFilesKeepTheModeOfTheOldFilesUnderAnyUmask)
{
    for (const mode_t mode : {0600u, 0640u, 0664u}) {
        for (const mode_t mask : {000u, 022u, 077u}) {
            ScratchDir dir;
            placeSample();
            for (const char* name : {"ZUMEK.CFG", "ZUMEK.ARE", "ZUMEK.NOD"}) {
                ASSERT_EQ(chmod(name, mode), 0);
            }
            const auto run = runProgram(ZUMGRADE_EXE, {}, {.input = {}, .fileSizeLimit = {}, .inChild = [mask] { umask(mask); }});
            ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
            for (const char* name : {"ZUMEK.CFG", "ZUMEK.ARE", "ZUMEK.NOD"}) {
                EXPECT_EQ(statOf(name).st_mode & 07777, mode) << name << std::oct << ", mode 0" << mode << ", umask 0" << mask;
            }
        }
    }
}

TEST(Installation, NewFilesKeepOwnerAndGroupWhenRunAsRoot)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file to another owner";
    }
    ScratchDir dir;
    placeSample();
    // Ids that need no entry in the user database: the kernel takes any number.
    const uid_t owner = 4242;
    const gid_t group = 4343;
    for (const char* name : {"ZUMEK.CFG", "ZUMEK.ARE", "ZUMEK.NOD"}) {
        ASSERT_EQ(chown(name, owner, group), 0);
        ASSERT_EQ(chmod(name, 0640), 0);
    }
    const auto run = runProgram(ZUMGRADE_EXE);
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    for (const char* name : {"ZUMEK.CFG", "ZUMEK.ARE", "ZUMEK.NOD"}) {
        const struct stat info = statOf(name);
        EXPECT_EQ(info.st_uid, owner) << name;
        EXPECT_EQ(info.st_gid, group) << name;
        EXPECT_EQ(info.st_mode & 07777, 0640u) << name;
    }
}

// A symlink to a private file must never give a readable copy: the mode is that of the file read.
TEST(Installation, ASymlinkedOldFileLendsTheModeOfTheFileItPointsTo)
{
    ScratchDir dir;
    placeSample();
    ASSERT_EQ(mkdir("private", 0700), 0);
    ASSERT_EQ(rename("ZUMEK.NOD", "private/nodes"), 0);
    ASSERT_EQ(chmod("private/nodes", 0600), 0);
    ASSERT_EQ(symlink("private/nodes", "ZUMEK.NOD"), 0);
    const auto run = runProgram(ZUMGRADE_EXE);
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_EQ(statOf("ZUMEK.NOD").st_mode & 07777, 0600u);
}

TEST(Installation, ANameThatIsNotARegularFileIsRefusedAtItsRename)
{
    struct Case {
        const char* what;
        void (*make)();
    };
    const Case cases[] = {
        {"a FIFO", [] { ASSERT_EQ(mkfifo("ZUMEK.ARE", 0644), 0); }},
        {"a directory", [] { ASSERT_EQ(mkdir("ZUMEK.ARE", 0755), 0); }},
        {"a symlink to a device", [] { ASSERT_EQ(symlink("/dev/zero", "ZUMEK.ARE"), 0); }},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        placeSample();
        ASSERT_EQ(unlink("ZUMEK.ARE"), 0);
        c.make();
        const auto run = runProgram(ZUMGRADE_EXE);
        EXPECT_EQ(run.exitStatus, 1) << c.what;
        EXPECT_EQ(run.out, test::banner() + test::renamingCfg + test::renamingAre + "  ERROR : Cannot rename ZUMEK.ARE\n\n")
            << c.what;
        EXPECT_EQ(run.err, "zumgrade: cannot rename ZUMEK.ARE to ZUMEK.A11: ZUMEK.ARE is not a regular file\n"
                           "zumgrade: put the data file itself under that name (a symlink to it will do)\n")
            << c.what;
        EXPECT_EQ(directoryEntries(), (Names{"ZUMEK.ARE", "ZUMEK.CFG", "ZUMEK.NOD"})) << c.what << ": undone";
    }
}

// As root every file is readable, so the child gives up root first; the directory is made its own.
TEST(Installation, AnUnreadableOldFileEndsWithStatusFourAndNoNewFile)
{
    ScratchDir dir;
    placeSample();
    const uid_t nobody = 65534;
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chmod(".", 0777), 0);
        for (const char* name : {"ZUMEK.CFG", "ZUMEK.ARE", "ZUMEK.NOD"}) {
            ASSERT_EQ(chown(name, nobody, nobody), 0);
        }
    }
    ASSERT_EQ(chmod("ZUMEK.NOD", 0200), 0);  // writable, not readable
    const auto run = runProgram(ZUMGRADE_EXE, {}, {.input = {}, .fileSizeLimit = {}, .inChild = test::becomeNobody});
    EXPECT_EQ(run.exitStatus, 4) << run.out << run.err;
    EXPECT_TRUE(run.out.ends_with("  Converting old nodes database\n  ERROR : Cannot read ZUMEK.N11\n  Permission denied\n\n"))
        << run.out;
    EXPECT_EQ(run.out.find("Sucessful"), std::string::npos);
    EXPECT_EQ(directoryEntries(), (Names{"ZUMEK.A11", "ZUMEK.ARE", "ZUMEK.C11", "ZUMEK.CFG", "ZUMEK.N11"}));
}

TEST(Installation, ASecondRunWhileTheDirectoryIsHeldTouchesNothing)
{
    ScratchDir dir;
    placeSample();
    const Names before = directoryEntries();
    const DirectoryLock held(".");  // the lock that a run holds for its whole length
    ASSERT_TRUE(held.held());
    const auto run = runProgram(ZUMGRADE_EXE);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "zumgrade: another run holds this directory; nothing was changed\n"
                       "zumgrade: wait until it has ended, then run zumgrade again\n");
    EXPECT_EQ(directoryEntries(), before);
}

// Two runs started together: one converts, the other finds the directory held or the files moved.
TEST(Installation, TwoRunsAtOnceConvertOnce)
{
    for (int round = 0; round < 5; ++round) {
        ScratchDir dir;
        const sample::OldDataSet set = placeSample({32, 200, 2000, 4});
        test::ProgramRun runs[2];
        std::fflush(nullptr);
        const pid_t other = fork();
        if (other == 0) {
            const auto run = runProgram(ZUMGRADE_EXE);
            _exit(run.exitStatus);
        }
        runs[0] = runProgram(ZUMGRADE_EXE);
        int status = 0;
        waitpid(other, &status, 0);
        const int statuses[2] = {runs[0].exitStatus, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
        EXPECT_EQ(std::count(statuses, statuses + 2, 0), 1) << statuses[0] << " " << statuses[1];
        EXPECT_EQ(std::count(statuses, statuses + 2, 1), 1) << statuses[0] << " " << statuses[1];
        EXPECT_EQ(directoryEntries(), allNames);
        EXPECT_EQ(readFileBytes("ZUMEK.C11"), sample::oldConfigFile(set.config));
        EXPECT_EQ(sample::compareWithExpected(sample::expectedNodeFile(set.nodes), readFileBytes("ZUMEK.NOD")), "");
    }
}

TEST(Installation, ATemporaryLeftByAStoppedRunIsRemovedByTheNext)
{
    ScratchDir dir;
    placeSample();
    writeFileBytes(".zumgrade-ZUMEK.ARE-a1B2c3", Bytes(1000, 7));
    writeFileBytes(".zumgrade-notes", Bytes(3, 1));  // not of our pattern: stays
    const auto run = runProgram(ZUMGRADE_EXE);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "zumgrade: removed .zumgrade-ZUMEK.ARE-a1B2c3, left behind by a run that was stopped\n");
    Names expected = allNames;
    expected.insert(expected.begin(), ".zumgrade-notes");
    EXPECT_EQ(directoryEntries(), expected);
}

// A run stopped by a signal while it writes: its output shows how far it got, and the directory
// holds the kept files and the new files completed before, and nothing else.
TEST(Installation, AStoppedRunHasShownHowFarItGotAndLeftNoLitter)
{
    ScratchDir dir;
    placeSample({33, 300, 50, 10});
    // Writes beyond the limit end the process with SIGXFSZ, as a kill would.
    const auto run = runProgram(ZUMGRADE_EXE, {}, {.input = {}, .fileSizeLimit = {}, .inChild = [] {
                                                       test::limitFileSize(20000, test::PastTheLimit::processEnds);
                                                   }});
    EXPECT_EQ(run.signal, SIGXFSZ);
    EXPECT_TRUE(run.out.ends_with("  Converting old area database\n")) << run.out;
    EXPECT_EQ(directoryEntries(), (Names{"ZUMEK.A11", "ZUMEK.C11", "ZUMEK.CFG", "ZUMEK.N11"}));
}

using test::addressSpaceCanBeLimited;

// An old node file of `count` records: record i has the address 1:(i / 1000)/(i % 1000), or all
// the same address when `repeated`.
void writeNodeFile(std::size_t count, bool repeated)
{
    Bytes bytes(count * 98, 0x20);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t n = repeated ? 0 : i;
        std::uint8_t* r = bytes.data() + i * 98;
        const unsigned words[4] = {1, static_cast<unsigned>(n / 1000), static_cast<unsigned>(n % 1000), 0};
        for (int w = 0; w < 4; ++w) {
            r[2 * w] = static_cast<std::uint8_t>(words[w] & 0xFF);
            r[2 * w + 1] = static_cast<std::uint8_t>(words[w] >> 8);
        }
        std::fill(r + 8, r + 20, 0);  // an empty domain
    }
    writeFileBytes("ZUMEK.NOD", bytes);
}

test::RunOptions withAddressSpace(rlim_t bytes)
{
    return {.input = {}, .fileSizeLimit = {}, .inChild = [bytes] { test::limitAddressSpace(bytes); }};
}

constexpr rlim_t smallAddressSpace = rlim_t{96} << 20;

// Two million copies of one record (196 MB) are read in 96 MB of address space: only one is kept.
TEST(Installation, MemoryFollowsTheRecordsKeptNotTheFileSize)
{
    if (!addressSpaceCanBeLimited) {
        GTEST_SKIP() << "address space cannot be limited under the address sanitizer";
    }
    ScratchDir dir;
    placeSample();
    writeNodeFile(2'000'000, true);
    const auto run = runProgram(ZUMGRADE_EXE, {}, withAddressSpace(smallAddressSpace));
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_EQ(readFileBytes("ZUMEK.NOD").size(), 286u);
}

// Too many different records for the memory there is: told, never an abort.
TEST(Installation, RunningOutOfMemoryEndsWithStatusFour)
{
    if (!addressSpaceCanBeLimited) {
        GTEST_SKIP() << "address space cannot be limited under the address sanitizer";
    }
    ScratchDir dir;
    placeSample();
    writeNodeFile(1'200'000, false);  // 118 MB old, all of it kept
    const auto run = runProgram(ZUMGRADE_EXE, {}, withAddressSpace(smallAddressSpace));
    EXPECT_EQ(run.exitStatus, 4) << run.out << run.err;
    EXPECT_TRUE(run.out.ends_with("  ERROR : Cannot read ZUMEK.N11\n  Not enough memory\n\n")) << run.out;
    EXPECT_EQ(directoryEntries(), (Names{"ZUMEK.A11", "ZUMEK.ARE", "ZUMEK.C11", "ZUMEK.CFG", "ZUMEK.N11"}));
}

}  // namespace
}  // namespace zumgrade
