// What a program tells the user when it loads a configuration file, and what it goes on with.
#include "driver/config_loading.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "config/config_record.h"
#include "config/config_test_helpers.h"
#include "support/scratch_dir.h"

namespace zumgrade::test {
namespace {

using Bytes8 = std::vector<std::uint8_t>;

// A file of another layout version asks for one key: y or Y loads it as 1.3; Enter, any other key
// and the end of input refuse it, and the program ends with status 10. A file shorter than a
// record is told as such and refused without a question.
TEST(ConfigLoading, WrongVersionAsksForOneKeyAndAShortFileIsTold)
{
    struct Case {
        std::int16_t major, minor;
        std::size_t length;  // of the file; 0 for the whole file
        std::string key;
        bool loaded;
        std::string shown;
    };
    // The window's six rows, each without its trailing spaces.
    const std::string question = "Configuration files appear to be for wrong version.\nContinue? (y/N) :\n\n\n\n\n";
    const std::string shortFile = "Error reading configuration file\n\n\n\n\n\n";
    const Case cases[] = {
        {1, 2, 0, "Y", true, question},
        {2, 3, 0, "y", true, question},
        {1, 4, 0, "yes", true, question},
        {1, 2, 0, "\n", false, question},
        {1, 2, 0, "", false, question},
        {1, 2, 0, "n", false, question},
        {0, 3, 0, "N", false, question},
        {1, 3, 5000, "y", false, shortFile},
        {1, 2, 5442, "y", false, shortFile},
    };
    std::mt19937 rng(12);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor) + " key '" + c.key + "'");
        ScratchDir dir;
        ConfigImage image = randomImage(rng);
        image.versionMajor = c.major;
        image.versionMinor = c.minor;
        Bytes8 chain = {1};
        appendBytes(chain, Bytes8(sizeof(ConfigItemImage), 0x33));
        chain.push_back(0);
        Bytes8 file = configFile(image, randomAddresses(1, rng), chain);
        if (c.length != 0) {
            file.resize(c.length);
        }
        writeFileBytes("ZUMEK.CFG", file);

        MessageWindow window;
        StdinFrom key(c.key);
        const Result<ConfigLoad> loaded = loadConfigAsking();
        EXPECT_EQ(window.text(), c.shown);
        EXPECT_EQ(loaded.ok(), c.loaded);
        if (c.loaded) {
            EXPECT_EQ(*loaded, ConfigLoad::loaded);
            EXPECT_EQ(globalConfig().image.versionMinor, 3);
            EXPECT_EQ(globalConfig().items.size(), 1u);
        }
    }
}

// On a terminal the key is read on its own, without Enter and without echo, and the terminal's
// settings are restored afterwards.
TEST(ConfigLoading, VersionQuestionReadsOneKeyFromATerminalWithoutEcho)
{
    ScratchDir dir;
    ConfigImage image{};
    image.versionMajor = 1;
    image.versionMinor = 2;
    writeFileBytes("zumek.cfg", configFile(image, {}, {0}));

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    const int savedStdin = dup(STDIN_FILENO);
    ASSERT_EQ(dup2(terminal, STDIN_FILENO), STDIN_FILENO);

    // The key is typed once the terminal no longer echoes.
    std::thread typist([&] {
        termios t{};
        for (int i = 0; i < 5000; ++i) {
            if (tcgetattr(terminal, &t) == 0 && (t.c_lflag & ECHO) == 0) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        (void)!write(master, "y", 1);
    });
    const Result<ConfigLoad> loaded = loadConfigAsking();
    typist.join();

    termios after{};
    ASSERT_EQ(tcgetattr(STDIN_FILENO, &after), 0);
    dup2(savedStdin, STDIN_FILENO);
    close(savedStdin);
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(*loaded, ConfigLoad::loaded);
    EXPECT_EQ(globalConfig().image.versionMinor, 3);
    EXPECT_NE(after.c_lflag & ECHO, 0u);
    EXPECT_NE(after.c_lflag & ICANON, 0u);

    fcntl(master, F_SETFL, O_NONBLOCK);
    char echoed[8];
    EXPECT_LE(read(master, echoed, sizeof echoed), 0) << "the key was echoed";
    close(terminal);
    close(master);
}

// The run's line when the old configuration was not loaded, from what its reader gave.
// A new file that cannot be created is also shown in the window; a failure after that only
// returns its reason.
TEST(ConfigLoading, AConfigurationThatCannotBeCreatedIsShown)
{
    globalConfig() = freshConfig();
    forEachWriteFailure([](bool created) {
        MessageWindow window;
        const Outcome written = writeConfigTelling(NewFilePlace{});
        EXPECT_FALSE(written.ok());
        EXPECT_FALSE(written.reason().empty());
        EXPECT_EQ(window.text(), std::string(created ? "\n" : "Unable to open configuration file, zumek.cfg\n") + "\n\n\n\n\n");
    });
}

TEST(ConfigLoading, OldConfigNotLoadedLineTellsWhy)
{
    const auto numbers = [](int major, int minor, bool fits = false) {
        OldConfigRead read;
        read.versionFits = fits;
        read.versionMajor = major;
        read.versionMinor = minor;
        return read;
    };
    const auto opened = [](Outcome outcome) { return ReadReport{std::move(outcome), FileAttributes{}, {}}; };
    const ReadReport notOpened{Outcome::failure(ENOENT), std::nullopt, {}};
    EXPECT_EQ(oldConfigNotLoadedLine(notOpened, {}), "  Open of ZUMEK.C11 failed\n");
    EXPECT_EQ(oldConfigNotLoadedLine(opened(Outcome::failure(EIO)), {}), "  Input/output error\n");
    EXPECT_EQ(oldConfigNotLoadedLine(opened(notEnoughMemory()), {}), "  Not enough memory\n");
    // The minor number is shown plus one, as the new record would carry it; the file's 32767
    // is read as the 16-bit sum's -32768 less one.
    const std::pair<OldConfigRead, std::string> versions[] = {
        {numbers(1, 3), "  Config version numbers (1.4) wrong\n"},
        {numbers(1, 1), "  Config version numbers (1.2) wrong\n"},
        {numbers(3, -1), "  Config version numbers (3.0) wrong\n"},
        {numbers(1, -32769), "  Config version numbers (1.-32768) wrong\n"},
        {numbers(1, 2, true), ""},
    };
    for (const auto& [read, line] : versions) {
        EXPECT_EQ(oldConfigNotLoadedLine(opened(Outcome::success()), read), line) << line;
    }
}

}  // namespace
}  // namespace zumgrade::test
