/*
 * Reads the system clock as local date and time, and puts the calling thread to sleep.
 */
#include "platform/system_time.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <thread>

namespace zumgrade {

LocalDateTime localDateTimeNow()
{
    std::timespec now{};
    std::timespec_get(&now, TIME_UTC);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    // tm counts years from 1900 and months from 0; 987,654,321 ns becomes 98 hundredths, cut off
    // rather than rounded.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
            local.tm_min,         local.tm_sec,     static_cast<int>(now.tv_nsec / 10'000'000)};
}

void sleepFor(std::uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace zumgrade
