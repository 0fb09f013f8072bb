// Reading the next chunk of a file on a second thread while the calling thread works on the one
// before, so that copying from the file and the work on what it holds overlap.
#pragma once

#include <cstddef>
#include <future>
#include <system_error>
#include <utility>

namespace zumgrade {

// Runs `read` on a thread of its own; where no thread can be had, when its result is asked for.
// The future waits for the thread as it goes, so whatever `read` uses must outlive it.
template <typename Read>
std::future<std::size_t> readAhead(Read&& read)
{
    try {
        return std::async(std::launch::async, std::forward<Read>(read));
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, std::forward<Read>(read));
    }
}

}  // namespace zumgrade
