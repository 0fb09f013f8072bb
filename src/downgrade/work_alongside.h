// Work begun on a thread of its own, for a result that is wanted later.
#pragma once

#include <future>
#include <system_error>
#include <utility>

namespace zumgrade {

// Runs `work` on a thread of its own; where no thread can be had, when its result is asked for.
// The future waits for the thread as it goes, so whatever `work` uses must outlive it.
template <typename Work>
auto startAlongside(Work&& work)
{
    try {
        return std::async(std::launch::async, std::forward<Work>(work));
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, std::forward<Work>(work));
    }
}

}  // namespace zumgrade
