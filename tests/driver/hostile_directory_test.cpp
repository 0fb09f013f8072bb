// A directory as a careful sysop's worst day may leave it, one small fixture per row: names that
// are no regular file under zumdump, files too large for the memory there is, litter that looks
// like ours, modes that must not be carried. Each row says what the program must give and what
// must stand in the directory afterwards.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "directory_state.h"
#include "support/address_space_limit.h"
#include "support/run_program.h"

namespace zumgrade {
namespace {

using test::addressSpaceCanBeLimited;
using test::directoryEntries;
using test::placeSampleFiles;
using test::readFileBytes;
using test::runProgram;
using test::ScratchDir;
using test::writeFileBytes;
using Bytes = std::vector<std::uint8_t>;
using Names = std::vector<std::string>;

enum class As { root, nobody, littleMemory };

struct Case {
    std::string what;
    std::function<void()> arrange;  // in an empty directory
    const char* program;
    std::vector<std::string> args;
    int status;
    std::string err;                       // standard error exactly, or with `errHas` a piece of it
    bool errHas = false;
    std::function<void()> after = [] {};   // what stands in the directory afterwards
    As as = As::root;
};

constexpr rlim_t littleMemory = rlim_t{40} << 20;  // far less than any of the files below
constexpr off_t sparseSize = off_t{128} << 20;

void makeSparse(const char* name, Bytes head = {})
{
    writeFileBytes(name, head);
    ASSERT_EQ(truncate(name, sparseSize), 0) << name;
}

// Node records of the 1.22P layout, each with an address of its own.
Bytes distinctNodes(std::size_t count)
{
    Bytes bytes(count * 286, 0);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* record = bytes.data() + i * 286;
        record[0] = 1;
        record[2] = static_cast<std::uint8_t>(i / 1000);
        record[3] = static_cast<std::uint8_t>(i / 1000 >> 8);
        record[4] = static_cast<std::uint8_t>(i % 1000);
        record[5] = static_cast<std::uint8_t>(i % 1000 >> 8);
    }
    return bytes;
}

// One area of the 1.22P layout, tagged "A", with `count` links of their own.
Bytes areaWithLinks(std::size_t count)
{
    Bytes bytes(396, 0);
    bytes[0] = 'A';
    for (std::size_t i = 0; i < count; ++i) {
        Bytes entry(21, 0);
        entry[0] = 1;  // the entry's marker, then zone 1, net and node
        entry[1] = 1;
        entry[3] = static_cast<std::uint8_t>(i / 1000);
        entry[4] = static_cast<std::uint8_t>(i / 1000 >> 8);
        entry[5] = static_cast<std::uint8_t>(i % 1000);
        entry[6] = static_cast<std::uint8_t>(i % 1000 >> 8);
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    }
    bytes.push_back(0);  // the list's end marker
    return bytes;
}

// Names that look like our temporaries but are not ours, and one that is.
const Names litter{".zumgrade-notes-2024ab", ".zumgrade-ZUMEK.CFG-abc12", ".zumgrade-ZUMEK.CFG_abc123",
                   ".zumgrade-ZUMEK.CFG-abc123.bak"};
constexpr const char* oursLeftBehind = ".zumgrade-zumek.are-Zz9900";

void placeLitter()
{
    for (const std::string& name : litter) {
        writeFileBytes(name, {1, 2, 3});
    }
    ASSERT_EQ(symlink("ZUMEK.NOD", ".zumgrade-ZUMEK.NOD-abc123"), 0);  // a symlink of our pattern
    ASSERT_EQ(mkdir(".zumgrade-ZUMEK.ARE-abc123", 0755), 0);          // and a directory
    writeFileBytes(oursLeftBehind, {9});
}

void litterStays(const Names& others)
{
    Names expected = others;
    expected.insert(expected.end(), litter.begin(), litter.end());
    expected.insert(expected.end(), {".zumgrade-ZUMEK.NOD-abc123", ".zumgrade-ZUMEK.ARE-abc123"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(directoryEntries(), expected);
    for (const std::string& name : litter) {
        EXPECT_EQ(readFileBytes(name), (Bytes{1, 2, 3})) << name;
    }
    struct stat info{};
    EXPECT_EQ(lstat(".zumgrade-ZUMEK.NOD-abc123", &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

mode_t modeOf(const char* name)
{
    struct stat info{};
    EXPECT_EQ(stat(name, &info), 0) << name;
    return info.st_mode & 07777;
}

const Names convertedNames{"ZUMEK.A11", "ZUMEK.ARE", "ZUMEK.C11", "ZUMEK.CFG", "ZUMEK.N11", "ZUMEK.NOD"};
const Names oldNames{"ZUMEK.ARE", "ZUMEK.CFG", "ZUMEK.NOD"};

std::vector<Case> cases()
{
    std::vector<Case> all;
    // zumdump never waits for a file: what is no regular file is refused before a byte is read.
    all.push_back({"zumdump of a FIFO found by its name in another case", [] { ASSERT_EQ(mkfifo("zumek.nod", 0644), 0); },
                   ZUMDUMP_EXE, {"ZUMEK.NOD"}, 2, "zumdump: ZUMEK.NOD: not a regular file\n"});
    all.push_back({"zumdump --canonical of a symlink to a FIFO under a kept name", [] {
                       ASSERT_EQ(mkfifo("fifo", 0644), 0);
                       ASSERT_EQ(symlink("fifo", "ZUMEK.A11"), 0);
                   },
                   ZUMDUMP_EXE, {"--canonical", "ZUMEK.A11"}, 2, "zumdump: ZUMEK.A11: not a regular file\n"});
    all.push_back({"zumdump --summary of a symlink to a device that never ends",
                   [] { ASSERT_EQ(symlink("/dev/zero", "ZUMEK.N11"), 0); }, ZUMDUMP_EXE, {"--summary", "ZUMEK.N11"}, 2,
                   "zumdump: ZUMEK.N11: not a regular file\n"});
    // Memory follows what the output must hold, and running out of it is told.
    all.push_back({"zumdump --canonical of sparse files of every kind in little memory", [] {
                       for (const char* name : {"ZUMEK.NOD", "ZUMEK.N11", "ZUMEK.ARE", "ZUMEK.A11"}) {
                           makeSparse(name);
                       }
                       makeSparse("ZUMEK.CFG", {1, 0, 3, 0});
                       makeSparse("ZUMEK.C11", {1, 0, 2, 0});
                   },
                   ZUMDUMP_EXE, {"--canonical", "ZUMEK.NOD", "ZUMEK.N11", "ZUMEK.ARE", "ZUMEK.A11", "ZUMEK.CFG", "ZUMEK.C11"}, 1,
                   "", false, [] {}, As::littleMemory});
    all.push_back({"zumdump --canonical of more nodes than the memory holds",
                   [] { writeFileBytes("ZUMEK.NOD", distinctNodes(400'000)); }, ZUMDUMP_EXE, {"--canonical", "ZUMEK.NOD"}, 2,
                   "zumdump: ZUMEK.NOD: Not enough memory\n", false, [] {}, As::littleMemory});
    all.push_back({"zumdump --json of an area with half a million links in little memory",
                   [] { writeFileBytes("ZUMEK.ARE", areaWithLinks(500'000)); }, ZUMDUMP_EXE, {"--json", "ZUMEK.ARE"}, 0, "",
                   false, [] {}, As::littleMemory});
    // Only regular files of our exact pattern are taken for temporaries of ours.
    all.push_back({"a run removes only what is ours", [] { placeSampleFiles(); placeLitter(); }, ZUMGRADE_EXE, {}, 0,
                   std::string("zumgrade: removed ") + oursLeftBehind + ", left behind by a run that was stopped\n", false,
                   [] { litterStays(convertedNames); }});
    all.push_back({"a restore removes only what is ours", [] {
                       placeSampleFiles();
                       ASSERT_EQ(runProgram(ZUMGRADE_EXE).exitStatus, 0);
                       placeLitter();
                   },
                   ZUMGRADE_EXE, {"--restore"}, 0, "", false, [] { litterStays(oldNames); }});
    // A new data file gets the permission bits of the file it replaces, never a set-id or sticky bit.
    all.push_back({"set-id and sticky bits are not carried", [] {
                       placeSampleFiles();
                       ASSERT_EQ(chmod("ZUMEK.CFG", 04755), 0);
                       ASSERT_EQ(chmod("ZUMEK.ARE", 02750), 0);
                       ASSERT_EQ(chmod("ZUMEK.NOD", 01640), 0);
                   },
                   ZUMGRADE_EXE, {}, 0, "", false, [] {
                       EXPECT_EQ(modeOf("ZUMEK.CFG"), 0755u);
                       EXPECT_EQ(modeOf("ZUMEK.ARE"), 0750u);
                       EXPECT_EQ(modeOf("ZUMEK.NOD"), 0640u);
                   }});
    all.push_back({"nor when the owner cannot be kept: a symlink to a set-user-id file of root", [] {
                       placeSampleFiles();
                       ASSERT_EQ(chmod(".", 0777), 0);
                       ASSERT_EQ(rename("ZUMEK.NOD", "setuid-nodes"), 0);
                       ASSERT_EQ(chmod("setuid-nodes", 04755), 0);
                       ASSERT_EQ(symlink("setuid-nodes", "ZUMEK.NOD"), 0);
                       for (const char* name : {"ZUMEK.CFG", "ZUMEK.ARE"}) {
                           ASSERT_EQ(chown(name, 65534, 65534), 0);
                       }
                   },
                   ZUMGRADE_EXE, {}, 0, "zumgrade: ZUMEK.NOD: could not keep the owner and group 0:0", true, [] {
                       struct stat info{};
                       ASSERT_EQ(lstat("ZUMEK.NOD", &info), 0);
                       EXPECT_TRUE(S_ISREG(info.st_mode));
                       EXPECT_EQ(info.st_mode & 07777, 0755u);
                       EXPECT_EQ(modeOf("setuid-nodes"), 04755u) << "the old file stays as it was";
                   },
                   As::nobody});
    return all;
}

TEST(HostileDirectory, EachRowGivesItsStatusAndLeavesWhatItSays)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "the rows give files to root and to nobody";
    }
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        if (c.as == As::littleMemory && !addressSpaceCanBeLimited) {
            continue;  // the address sanitizer cannot run in a limited address space
        }
        ScratchDir dir;
        ASSERT_EQ(chmod(".", 0755), 0);
        c.arrange();
        const As as = c.as;
        const auto run = runProgram(c.program, c.args, {.input = {}, .fileSizeLimit = {}, .inChild = [as] {
                                                            alarm(60);  // a hang ends the child instead of the tests
                                                            if (as == As::nobody) {
                                                                test::becomeNobody();
                                                            } else if (as == As::littleMemory) {
                                                                test::limitAddressSpace(littleMemory);
                                                            }
                                                        }});
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitStatus, c.status) << run.out.substr(0, 2000) << run.err;
        if (c.errHas) {
            EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        } else {
            EXPECT_EQ(run.err, c.err);
        }
        c.after();
    }
}

}  // namespace
}  // namespace zumgrade
