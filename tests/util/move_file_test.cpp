#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "drive_guard.h"
#include "screen/screen_buffer.h"
#include "screen/screen_testing.h"
#include "support/file_size_limit.h"
#include "support/scratch_dir.h"
#include "support/top_window.h"
#include "util/move_file.h"

namespace zumgrade {
namespace {

namespace fs = std::filesystem;
using test::directoryEntries;
using test::fileExists;
using test::limitFileSize;
using test::readFileBytes;
using test::writeFileBytes;

std::vector<std::uint8_t> sample(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);  // every byte value, 0x00 and 0xFF included
    }
    return bytes;
}

ino_t inodeOf(const std::string& path)
{
    struct stat info{};
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

std::string withBackslashes(std::string path)
{
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

// The whole screen as one window, in the child of runWithFileSizeLimit, so that what moveFile
// shows through reportError can be read back; and the pipe it is sent by when the child ends.
Window childWindow;
int childScreenPipe = -1;

void sendChildScreen()
{
    std::string text;
    for (const std::string& line : test::windowRows(childWindow)) {
        text += line + '\n';
    }
    const ssize_t ignored = write(childScreenPipe, text.data(), text.size());
    static_cast<void>(ignored);
}

void openChildWindow(int pipe)
{
    test::makeTopWindow(childWindow, screenRows);
    static ScopedScreenState screen;  // the child ends with it: its window stays open to the end
    screen.install(childWindow);
    childScreenPipe = pipe;
    std::atexit(sendChildScreen);
}

struct ChildResult {
    int status = -1;                  // as waitpid gives it
    std::vector<std::string> screen;  // the rows of the child's window as it ended
};

// Runs `body` in a child process whose files may grow to at most `limit` bytes; SIGXFSZ is
// ignored there, so a write past the limit fails with EFBIG as on a full drive. The child ends
// with the value of `body` unless it ends itself first.
ChildResult runWithFileSizeLimit(rlim_t limit, const std::function<int()>& body)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return {};
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        openChildWindow(pipeEnds[1]);
        std::exit(limitFileSize(limit) ? body() : 99);
    }
    close(pipeEnds[1]);
    ChildResult result;
    std::string text;
    char chunk[512];
    for (ssize_t got; (got = read(pipeEnds[0], chunk, sizeof chunk)) > 0;) {
        text.append(chunk, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    waitpid(child, &result.status, 0);
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        result.screen.push_back(text.substr(start, end - start));
    }
    return result;
}

// A scratch directory whose drive C is the host's root, as always, and whose subdirectory "d" is
// the root of drive D.
class MoveFile : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directory("d"); }

    // The scratch entry `name` as a full path on drive C, its letter written as `letter`.
    std::string onC(const std::string& name, char letter = 'C') const
    {
        std::string path{letter, ':'};
        path += withBackslashes(scratch_.path() + "/" + name);
        return path;
    }

    test::ScratchDir scratch_;
    test::DriveGuard driveD_{'D', scratch_.path() + "/d"};
};

TEST_F(MoveFile, RenamesOnOneDriveAndCopiesBetweenDrives)
{
    struct Case {
        std::string source;
        std::string sourceOnHost;
        std::string target;
        std::string targetOnHost;
        bool renamed;
    };
    const Case cases[] = {
        {onC("a"), "a", onC("b", 'c'), "b", true},           // C named in upper and lower case
        {"a", "a", onC("b"), "b", true},                     // no drive letter: the current drive
        {"c:a", "a", "b", "b", true},
        {"D:\\a", "d/a", "d:\\b", "d/b", true},
        {"a", "a", "D:\\b", "d/b", false},
        {"d:a", "d/a", onC("b"), "b", false},
        {"D:\\a", "d/a", "b", "b", false},
    };
    const auto content = sample(12000);  // more than two buffers
    for (const auto& [source, sourceOnHost, target, targetOnHost, renamed] : cases) {
        writeFileBytes(sourceOnHost, content);
        const ino_t before = inodeOf(sourceOnHost);

        EXPECT_EQ(moveFile(source, target), 1) << source << " -> " << target;
        EXPECT_FALSE(fileExists(sourceOnHost)) << source;
        EXPECT_EQ(readFileBytes(targetOnHost), content) << target;
        EXPECT_EQ(inodeOf(targetOnHost) == before, renamed) << source << " -> " << target;
        fs::remove(targetOnHost);
    }
}

TEST_F(MoveFile, OnOneDriveNeverReplacesATarget)
{
    writeFileBytes("a", sample(10));
    writeFileBytes("B", {1, 2, 3});
    EXPECT_EQ(moveFile("a", "b"), 0);
    EXPECT_EQ(readFileBytes("a"), sample(10));
    EXPECT_EQ(readFileBytes("B"), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(MoveFile, BetweenDrivesEmptiesAnExistingTargetWhateverTheCaseOfTheNames)
{
    writeFileBytes("Src.Dat", sample(1000));
    writeFileBytes("d/OLD.DAT", std::vector<std::uint8_t>(20000, 0xEE));
    EXPECT_EQ(moveFile("SRC.DAT", "D:\\old.dat"), 1);
    EXPECT_FALSE(fileExists("Src.Dat"));
    EXPECT_EQ(directoryEntries("d"), std::vector<std::string>{"OLD.DAT"});
    EXPECT_EQ(readFileBytes("d/OLD.DAT"), sample(1000));
}

TEST_F(MoveFile, FailuresLeaveEverythingAsItWas)
{
    writeFileBytes("a", sample(100));
    writeFileBytes("d/same", sample(200));
    fs::create_directory("folder");
    struct Case {
        std::string source;
        std::string target;
    };
    const Case cases[] = {
        {"missing", "x"},
        {"missing", "D:\\x"},
        {"a", "D:\\nowhere\\x"},            // the target cannot be created
        {"a", "E:\\x"},                     // no drive E
        {"E:\\a", "x"},
        {onC("d/same"), "D:\\same"},        // one file named through two drives
        {"folder", "D:\\x"},                // a source that cannot be read
    };
    const auto entries = directoryEntries();
    const auto entriesOfD = directoryEntries("d");
    for (const auto& [source, target] : cases) {
        EXPECT_EQ(moveFile(source, target), 0) << source << " -> " << target;
        EXPECT_EQ(directoryEntries(), entries) << source << " -> " << target;
        EXPECT_EQ(directoryEntries("d"), entriesOfD) << source << " -> " << target;
        EXPECT_EQ(readFileBytes("a"), sample(100));
        EXPECT_EQ(readFileBytes("d/same"), sample(200));
    }
}

// A full target drive is a failure of its own, told to the caller; the move itself shows nothing
// and does not end the program.
TEST_F(MoveFile, FullTargetDriveDeletesTheTargetKeepsTheSourceAndTellsTheCaller)
{
    for (const std::uint8_t byte : {0x00, 0xFF}) {
        const std::vector<std::uint8_t> content(12000, byte);
        writeFileBytes("a", content);
        const ChildResult child = runWithFileSizeLimit(2000, [] {
            const Outcome moved = tryMoveFile("a", "D:\\t");
            return moved ? 10 : targetDriveFull(moved) ? 12 : 11;
        });
        ASSERT_TRUE(WIFEXITED(child.status)) << "byte " << int(byte);
        EXPECT_EQ(WEXITSTATUS(child.status), 12) << "byte " << int(byte);
        EXPECT_EQ(child.screen, std::vector<std::string>(25, ""));
        EXPECT_EQ(readFileBytes("a"), content);
        EXPECT_FALSE(fileExists("d/t"));
    }
    writeFileBytes("a", sample(12000));
    const ChildResult child = runWithFileSizeLimit(2000, [] { return 10 + moveFile("a", "D:\\t"); });
    EXPECT_EQ(WEXITSTATUS(child.status), 10);  // moveFile gave 0
    EXPECT_EQ(readFileBytes("a"), sample(12000));
}

TEST_F(MoveFile, FailureOnClosingTheTargetKeepsTheSource)
{
    // Smaller than the write buffer, so every write succeeds and only the final flush fails.
    writeFileBytes("a", sample(3000));
    const ChildResult child = runWithFileSizeLimit(1000, [] {
        const Outcome moved = tryMoveFile("a", "D:\\t");
        return moved ? 10 : targetDriveFull(moved) ? 12 : 11;
    });
    ASSERT_TRUE(WIFEXITED(child.status));
    EXPECT_EQ(WEXITSTATUS(child.status), 11);  // not moved, and no full drive
    EXPECT_EQ(child.screen, std::vector<std::string>(25, ""));  // and showed nothing
    EXPECT_EQ(readFileBytes("a"), sample(3000));
    EXPECT_FALSE(fileExists("d/t"));
}

// A directory on another file system than the scratch directory, removed with what it holds.
class OtherFileSystemDir {
public:
    OtherFileSystemDir()
    {
        std::string pattern = "/dev/shm/zumgrade-test-XXXXXX";
        if (fs::is_directory("/dev/shm") && mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~OtherFileSystemDir()
    {
        std::error_code ignored;
        if (!path_.empty()) {
            fs::remove_all(path_, ignored);
        }
    }
    OtherFileSystemDir(const OtherFileSystemDir&) = delete;
    OtherFileSystemDir& operator=(const OtherFileSystemDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

TEST_F(MoveFile, OnOneDriveAcrossHostFileSystemsCopiesButNeverReplaces)
{
    OtherFileSystemDir other;
    struct stat here{};
    struct stat there{};
    if (other.path().empty() || stat(".", &here) != 0 || stat(other.path().c_str(), &there) != 0 ||
        here.st_dev == there.st_dev) {
        GTEST_SKIP() << "no second file system at /dev/shm";
    }
    const std::string targetDir = "C:" + withBackslashes(other.path());

    writeFileBytes("a", sample(12000));
    EXPECT_EQ(moveFile("a", targetDir + "\\a"), 1);
    EXPECT_FALSE(fileExists("a"));
    EXPECT_EQ(readFileBytes(other.path() + "/a"), sample(12000));

    writeFileBytes("b", sample(10));
    writeFileBytes(other.path() + "/B", {1, 2, 3});
    EXPECT_EQ(moveFile("b", targetDir + "\\b"), 0);
    EXPECT_EQ(readFileBytes("b"), sample(10));
    EXPECT_EQ(readFileBytes(other.path() + "/B"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(fileExists(other.path() + "/b"));
}

TEST_F(MoveFile, KeepsTheCopyOnlyWhenTheSourceIsDeleted)
{
    if (geteuid() == 0) {
        GTEST_SKIP() << "the superuser deletes files from any directory";
    }
    fs::create_directory("locked");
    writeFileBytes("locked/a", sample(100));
    fs::permissions("locked", fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(moveFile("locked\\a", "D:\\a"), 0);
    fs::permissions("locked", fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(readFileBytes("locked/a"), sample(100));
    EXPECT_FALSE(fileExists("d/a"));
}

}  // namespace
}  // namespace zumgrade
