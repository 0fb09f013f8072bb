#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

#include "drive_guard.h"
#include "support/scratch_dir.h"
#include "util/system_services.h"

namespace zumgrade {
namespace {

std::string withBackslashes(std::string path)
{
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

TEST(DateTime, AgreesWithTheSystemClock)
{
    // The bounds are read from the clock the program reads: std::time() may lag it near the turn
    // of a second.
    std::timespec before{};
    std::timespec_get(&before, TIME_UTC);
    DateTimeRecord now;
    getDateTime(now);
    std::timespec after{};
    std::timespec_get(&after, TIME_UTC);

    // These checks stop the test because mktime would quietly normalise a bad field: month 13
    // would become January of the next year.
    ASSERT_GE(now.month, 1);
    ASSERT_LE(now.month, 12);
    ASSERT_GE(now.day, 1);
    ASSERT_LE(now.day, 31);
    ASSERT_LT(now.hours, 24);
    ASSERT_LT(now.minutes, 60);
    ASSERT_LE(now.seconds, 60);
    ASSERT_LT(now.hundredths, 100);

    std::tm local{};
    local.tm_year = now.year - 1900;
    local.tm_mon = now.month - 1;
    local.tm_mday = now.day;
    local.tm_hour = now.hours;
    local.tm_min = now.minutes;
    local.tm_sec = now.seconds;
    // A negative value lets mktime work out from the time zone rules whether daylight saving
    // applies.
    local.tm_isdst = -1;
    const std::time_t reported = std::mktime(&local);
    // Both sides are whole seconds, so equality is allowed: a call made at 100.2 s within a pair
    // read at 100.1 and 100.3 gives 100 three times.
    EXPECT_GE(reported, before.tv_sec);
    EXPECT_LE(reported, after.tv_sec);
}

TEST(CurrentDirectory, IsTheWorkingDirectoryBelowTheRootOfDriveC)
{
    test::ScratchDir scratch;
    // The path is made canonical because the working directory is reported with symbolic links
    // resolved.
    const std::string cwd = std::filesystem::canonical(scratch.path()).string();
    std::filesystem::create_directory("sub");
    std::array<char, 512> buffer{};

    EXPECT_EQ(currentDriveLetter(), 'C');
    ASSERT_EQ(currentDirectory(0, buffer), 0);
    EXPECT_EQ(std::string(buffer.data()), withBackslashes(cwd));
    ASSERT_EQ(currentDirectory('C', buffer), 0);
    EXPECT_EQ(std::string(buffer.data()), withBackslashes(cwd));

    // From here the root of C is the scratch directory itself, so the same working directory
    // shrinks to a lone backslash.
    test::DriveGuard c('C', cwd);
    ASSERT_EQ(currentDirectory(0, buffer), 0);
    EXPECT_EQ(std::string(buffer.data()), "\\");
    std::filesystem::current_path("sub");
    ASSERT_EQ(currentDirectory(0, buffer), 0);
    EXPECT_EQ(std::string(buffer.data()), "\\sub");
    std::filesystem::current_path("/");  // outside the root of C
    EXPECT_EQ(currentDirectory(0, buffer), -1);
}

TEST(CurrentDirectory, OtherDrivesStandAtTheirRootAndMissingDrivesFail)
{
    test::DriveGuard d('D', "/srv/second");
    std::array<char, 16> buffer{};
    ASSERT_EQ(currentDirectory('D', buffer), 0);
    EXPECT_EQ(std::string(buffer.data()), "\\");
    EXPECT_EQ(currentDirectory('E', buffer), -1);
    EXPECT_EQ(currentDirectory('d', buffer), -1);  // a drive is named by its upper-case letter
}

TEST(CurrentDirectory, NeverWritesPastTheBuffer)
{
    test::ScratchDir scratch;
    test::DriveGuard c('C', std::filesystem::canonical(scratch.path()).string());
    std::filesystem::create_directory("abcd");
    std::filesystem::current_path("abcd");

    std::array<char, 8> buffer;
    buffer.fill('#');
    EXPECT_EQ(currentDirectory(0, std::span(buffer).first(5)), -1);  // "\abcd" and its NUL need 6
    // A call that fails for lack of room must leave the buffer untouched, not hold a cut-off path.
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "########");
    EXPECT_EQ(currentDirectory(0, std::span(buffer).first(6)), 0);
    // The length is given because the literal holds a NUL; without it the string would end after
    // "\abcd" and the two untouched bytes would not be compared.
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string("\\abcd\0##", 8));
}

TEST(Pauses, SleepAtLeastTheTimeAskedFor)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    yieldTimeSlice();
    const auto afterYield = Clock::now();
    sleepMilliseconds(30);
    const auto afterSleep = Clock::now();
    // Only lower bounds are tested, since a busy machine may stretch a pause by an unknown amount.
    EXPECT_GE(afterYield - start, std::chrono::milliseconds(1));
    EXPECT_GE(afterSleep - afterYield, std::chrono::milliseconds(30));
}

TEST(OsVersionText, IsFixedAndKeptInOneBuffer)
{
    const char* first = osVersionText();
    EXPECT_STREQ(first, "OS/2 V3.00");
    // This compares the pointers, not the texts: a second call must return the same buffer.
    EXPECT_EQ(osVersionText(), first);
}

}  // namespace
}  // namespace zumgrade
