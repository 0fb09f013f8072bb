// The date and time of the system clock, and sleeping.
#pragma once

#include <cstdint>

namespace zumgrade {

// The current local date and time.
struct LocalDateTime {
    int year = 0;        // the full year
    int month = 0;       // 1 to 12
    int day = 0;         // 1 to 31
    int hours = 0;       // 0 to 23
    int minutes = 0;     // 0 to 59
    int seconds = 0;     // 0 to 60 (60 during a leap second)
    int hundredths = 0;  // 0 to 99
};

LocalDateTime localDateTimeNow();

// Gives the processor to other programs for at least `milliseconds`.
void sleepFor(std::uint32_t milliseconds);

}  // namespace zumgrade
