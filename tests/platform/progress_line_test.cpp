// The progress line: what it draws and when, where it draws nothing, and the bytes it counts.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/data_file.h"
#include "platform/progress_line.h"
#include "support/scratch_dir.h"

namespace zumgrade {
namespace {

using namespace std::chrono_literals;

// A pipe that stands in for the terminal; what was drawn into it is read back without waiting.
class FakeTerminal {
public:
    FakeTerminal()
    {
        EXPECT_EQ(::pipe2(fds_, O_NONBLOCK), 0);
    }
    ~FakeTerminal()
    {
        steerProgressLine(-1, 0, 500);
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    int fd() const { return fds_[1]; }
    std::string drawn()
    {
        char chunk[4096];
        for (ssize_t n; (n = ::read(fds_[0], chunk, sizeof chunk)) > 0;) {
            drawn_.append(chunk, static_cast<std::size_t>(n));
        }
        return drawn_;
    }

    // Waits up to five seconds for `text` to be drawn; true once it has been.
    bool waitFor(const std::string& text)
    {
        for (int tries = 0; tries < 500; ++tries) {
            if (drawn().find(text) != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

private:
    int fds_[2]{-1, -1};
    std::string drawn_;
};

TEST(ProgressLine, RewritesOneLineWhileTasksLiveAndTakesItAwayAfter)
{
    FakeTerminal terminal;
    steerProgressLine(terminal.fd(), 60, 0);
    {
        ProgressTask reading("ZUMEK.N11", "reading", 4'000'000);
        reading.add(1'000'000);
        ASSERT_TRUE(terminal.waitFor("\rZUMEK.N11: reading, 1 of 4 MB (25%)")) << terminal.drawn();

        // A task of another thread shows beside it, cut at the terminal's width less one column.
        const std::string both =
            std::string("ZUMEK.N11: reading, 1 of 4 MB (25%); ZUMEK.ARE: syncing to disk with a long").substr(0, 59);
        std::thread other([&] {
            const ProgressTask syncing("ZUMEK.ARE", "syncing to disk with a long explanation");
            EXPECT_TRUE(terminal.waitFor("\r" + both)) << terminal.drawn();
        });
        other.join();
        // The shorter line blanks what is left of the longer one it replaces.
        const std::string one = "ZUMEK.N11: reading, 1 of 4 MB (25%)";
        EXPECT_TRUE(terminal.waitFor("\r" + one + std::string(59 - one.size(), ' '))) << terminal.drawn();

        // A line printed meanwhile starts on a clean row: the progress is wiped first.
        {
            const ProgressPause pause;
            EXPECT_EQ(terminal.drawn().substr(terminal.drawn().size() - 61), "\r" + std::string(59, ' ') + "\r");
        }
        reading.restage("sorting");
        EXPECT_TRUE(terminal.waitFor("\rZUMEK.N11: sorting")) << terminal.drawn();
    }
    const std::string drawn = terminal.drawn();
    const std::size_t last = std::string("ZUMEK.N11: sorting").size();
    EXPECT_EQ(drawn.substr(drawn.size() - 2 - last), "\r" + std::string(last, ' ') + "\r");
    EXPECT_EQ(drawn.find('\x1b'), std::string::npos);  // no escape sequence, for any terminal
    EXPECT_EQ(drawn.find('\n'), std::string::npos);
}

TEST(ProgressLine, DrawsNothingForQuickWorkOrWhenStandardErrorIsNoTerminal)
{
    {
        FakeTerminal terminal;
        steerProgressLine(terminal.fd(), 80, 300);
        {
            ProgressTask quick("ZUMEK.A11", "reading", 10);
            std::this_thread::sleep_for(100ms);
        }
        EXPECT_EQ(terminal.drawn(), "");
    }
    // Standard error is a pipe here, as it is for ctest's children when the line decides itself.
    FakeTerminal pipe;
    const int savedError = ::dup(STDERR_FILENO);
    ASSERT_EQ(::dup2(pipe.fd(), STDERR_FILENO), STDERR_FILENO);
    steerProgressLine(-1, 0, 0);
    {
        ProgressTask reading("ZUMEK.N11", "reading", 10);
        reading.add(5);
        std::this_thread::sleep_for(150ms);
        const ProgressPause pause;
    }
    ::dup2(savedError, STDERR_FILENO);
    ::close(savedError);
    EXPECT_EQ(pipe.drawn(), "");
}

TEST(ProgressLine, CountsTheBytesThisThreadReadsFromADataFile)
{
    test::ScratchDir dir;
    test::writeFileBytes("ZUMEK.NOD", std::vector<std::uint8_t>(3'000'000, 7));
    const ProgressTask reading("ZUMEK.NOD", "reading", 3'000'000);
    {
        const InputFile in = openForReading("ZUMEK.NOD");
        ASSERT_TRUE(in);
        EXPECT_EQ(readWholeFile<std::uint8_t>(in.get()).size(), 3'000'000u);
    }
    EXPECT_EQ(reading.text(), "ZUMEK.NOD: reading, 3 of 3 MB (100%)");
    // Another thread's reading is not this task's.
    std::thread([] {
        const InputFile in = openForReading("ZUMEK.NOD");
        EXPECT_EQ(readWholeFile<std::uint8_t>(in.get()).size(), 3'000'000u);
    }).join();
    EXPECT_EQ(reading.text(), "ZUMEK.NOD: reading, 3 of 3 MB (100%)");
    progressStage("checking");
    EXPECT_EQ(reading.text(), "ZUMEK.NOD: checking");
}

}  // namespace
}  // namespace zumgrade
