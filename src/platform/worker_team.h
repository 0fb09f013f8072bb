// A small team of threads that does the parts of one piece of work together with the calling
// thread, for work that splits into independent parts (such as the records of a chunk).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zumgrade {

// The processors this process may run on: those of its affinity mask (a cpuset or `taskset` can
// leave it fewer than the machine has), else the machine's.
std::size_t usableProcessors();

class WorkerTeam {
public:
    // Starts `helpers` threads; fewer when not all can be had (none at all: the calling thread
    // does every part). With `awake`, a helper that finds no work, and the caller waiting for the
    // helpers, stay awake that long before they sleep: for pieces of work that come in quick
    // succession, on a machine with processors to spare, since waking a thread can cost more than
    // its part of a small piece. `start` makes a thread, as std::thread's constructor does; it is
    // taken in by tests to make starting fail.
    using Start = std::function<std::thread(std::function<void()>)>;
    explicit WorkerTeam(std::size_t helpers, std::chrono::microseconds awake = {}, const Start& start = startThread);
    WorkerTeam(const WorkerTeam&) = delete;
    WorkerTeam& operator=(const WorkerTeam&) = delete;
    // Lets the helpers go and waits for them.
    ~WorkerTeam();

    // The threads that take parts: the helpers and the calling thread.
    std::size_t size() const { return helpers_.size() + 1; }

    // Calls part(i) once for each i below `parts`, on the helpers and the calling thread, and
    // returns once every call has returned. Should calls throw, the first exception caught comes
    // out here, once the others are done.
    void run(std::size_t parts, const std::function<void(std::size_t)>& part);

private:
    static std::thread startThread(std::function<void()> work) { return std::thread(std::move(work)); }

    void helperLoop();
    // Returns once `done()` holds or `awake_` has passed, whichever comes first.
    template <typename Done>
    void stayAwakeUntil(Done&& done) const;
    // Takes parts of the work at hand until none is left.
    void takeParts();

    std::mutex mutex_;
    std::condition_variable workCame_;   // a new piece of work, or the end
    std::condition_variable helperDone_; // a helper has left the piece at hand
    const std::function<void(std::size_t)>* part_ = nullptr;
    std::size_t parts_ = 0;
    std::size_t nextPart_ = 0;        // the next part to take, under `mutex_`
    // Changed under `mutex_` only; atomic so that a thread awake can look without it.
    std::atomic<std::uint64_t> generation_ = 0;  // counts the pieces of work handed out
    std::atomic<std::size_t> helpersBusy_ = 0;   // helpers still on the piece at hand
    std::atomic<bool> ending_ = false;
    std::exception_ptr thrown_;
    const std::chrono::microseconds awake_;
    std::vector<std::thread> helpers_;
};

}  // namespace zumgrade
