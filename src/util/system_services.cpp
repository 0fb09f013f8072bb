/*
 * Thin wrappers over the platform layer: the clock, the drive map and the sleep call supply the
 * values, and the code here narrows or reshapes them into fixed records, drive letters and
 * NUL-terminated text.
 */
#include "util/system_services.h"

#include <algorithm>
#include <string_view>

#include "platform/drive_map.h"
#include "platform/system_time.h"

namespace zumgrade {

void getDateTime(DateTimeRecord& record)
{
    const LocalDateTime now = localDateTimeNow();
    record.hours = static_cast<std::uint8_t>(now.hours);
    record.minutes = static_cast<std::uint8_t>(now.minutes);
    record.seconds = static_cast<std::uint8_t>(now.seconds);
    record.hundredths = static_cast<std::uint8_t>(now.hundredths);
    record.year = now.year;
    record.month = static_cast<std::uint8_t>(now.month);
    record.day = static_cast<std::uint8_t>(now.day);
}

char currentDriveLetter()
{
    // Drives are numbered from 1, so drive 3 gives 0x43, the letter C.
    return static_cast<char>(currentDriveNumber() + 0x40);
}

int currentDirectory(int letter, std::span<char> buffer)
{
    const auto answer = currentDirectoryOf(letter == 0 ? currentDriveNumber() : letter - 0x40);
    if (!answer) {
        return -1;
    }
    std::string_view directory = *answer;
    // The answer may begin with the drive: C:\DIR is cut to \DIR.
    if (directory.size() >= 2 && directory[1] == ':') {
        directory.remove_prefix(2);
    }
    // The >= keeps a byte for the NUL: \DIR needs a buffer of 5, and an empty buffer is refused.
    if (directory.size() >= buffer.size()) {
        return -1;
    }
    std::copy(directory.begin(), directory.end(), buffer.begin());
    buffer[directory.size()] = '\0';
    return 0;
}

void yieldTimeSlice()
{
    sleepFor(1);
}

void sleepMilliseconds(std::uint32_t milliseconds)
{
    sleepFor(milliseconds);
}

const char* osVersionText()
{
    static constexpr char text[] = "OS/2 V3.00";
    return text;
}

}  // namespace zumgrade
