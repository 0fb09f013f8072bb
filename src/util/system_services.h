// Date and time, the current drive and directory, pauses, and the system's name.
//
// Drives are those of platform/drive_map.h: the current drive is C; a drive's directory is given
// from its root, as "\DIR\SUB" ("\" at the root), without the drive letter and colon.
#pragma once

#include <cstdint>
#include <span>

namespace zumgrade {

struct DateTimeRecord {
    std::uint8_t minutes = 0;
    std::uint8_t hours = 0;
    std::uint8_t seconds = 0;
    std::uint8_t hundredths = 0;
    std::int32_t year = 0;  // the full year
    std::uint8_t day = 0;   // of the month, 1 to 31
    std::uint8_t month = 0; // 1 to 12
};

// Fills the record with the current local date and time.
void getDateTime(DateTimeRecord& record);

// The letter of the current drive: "A" for the first drive, "B" for the second, and so on.
char currentDriveLetter();

// Writes the current directory of drive `letter` (an upper-case letter; 0 for the current drive)
// into `buffer`, NUL-terminated, and returns 0. Returns -1, leaving the buffer as it was, when the
// drive does not exist, its directory cannot be told, or the directory and its NUL do not fit.
int currentDirectory(int letter, std::span<char> buffer);

// Sleeps for 1 millisecond, giving the processor to other programs.
void yieldTimeSlice();

// Sleeps for `milliseconds`.
void sleepMilliseconds(std::uint32_t milliseconds);

// The fixed text "OS/2 V3.00", in storage of the library's own: the same address on every call.
const char* osVersionText();

}  // namespace zumgrade
