/*
 * Shares one piece of work between waiting helper threads and the caller. run publishes the
 * function, the part count and a new generation number under the mutex, takes parts beside the
 * helpers until the shared counter runs out, then waits for the busy count to reach zero. This
 * state holds a single piece, so run must not be entered again, from another thread or from inside
 * a part, before it returns.
 */
#include "platform/worker_team.h"

#include <sched.h>

#include <new>
#include <system_error>
#include <utility>

namespace zumgrade {

std::size_t usableProcessors()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
        return static_cast<std::size_t>(CPU_COUNT(&allowed));
    }
    // May be 0 when the number is unknown, so a caller has to cope with that.
    return std::thread::hardware_concurrency();
}

WorkerTeam::WorkerTeam(std::size_t helpers, std::chrono::microseconds awake, const Start& start) : awake_(awake)
{
    // With the room reserved, push_back cannot throw while it holds a running thread, whose
    // destruction unjoined would end the program.
    helpers_.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i) {
        try {
            helpers_.push_back(start([this] { helperLoop(); }));
        } catch (const std::system_error&) {
            break;  // the team works with the helpers it has
        } catch (const std::bad_alloc&) {
            break;
        }
    }
}

WorkerTeam::~WorkerTeam()
{
    {
        // Without the mutex, a helper that has tested its condition but is not yet asleep could
        // miss the notification.
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    workCame_.notify_all();
    for (std::thread& helper : helpers_) {
        helper.join();
    }
}

template <typename Done>
void WorkerTeam::stayAwakeUntil(Done&& done) const
{
    if (awake_.count() == 0) {
        return;
    }
    const auto until = std::chrono::steady_clock::now() + awake_;
    for (unsigned i = 1; !done(); ++i) {
        if (i % 64 == 0 && std::chrono::steady_clock::now() >= until) {
            return;
        }
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();  // tells the processor that this is a wait
#else
        std::this_thread::yield();
#endif
    }
}

void WorkerTeam::run(std::size_t parts, const std::function<void(std::size_t)>& part)
{
    {
        const std::lock_guard lock(mutex_);
        part_ = &part;
        parts_ = parts;
        nextPart_ = 0;
        thrown_ = nullptr;
        // Counts every helper, even one that will find no part left: with 3 helpers and 1 part,
        // run still waits for 3 decrements.
        helpersBusy_ = helpers_.size();
        ++generation_;
    }
    workCame_.notify_all();
    takeParts();
    stayAwakeUntil([this] { return helpersBusy_ == 0; });
    std::unique_lock lock(mutex_);
    // Every helper leaves the piece before the next one is handed out, so none takes a part of
    // this piece with the next piece's work.
    helperDone_.wait(lock, [this] { return helpersBusy_ == 0; });
    part_ = nullptr;
    if (thrown_) {
        std::rethrow_exception(std::exchange(thrown_, nullptr));
    }
}

void WorkerTeam::takeParts()
{
    std::unique_lock lock(mutex_);
    while (nextPart_ < parts_) {
        const std::size_t i = nextPart_++;
        const std::function<void(std::size_t)>& part = *part_;
        lock.unlock();
        try {
            part(i);
        } catch (...) {
            // `lock` is released at this point, so taking the mutex again cannot deadlock. The
            // parts not yet taken still run.
            const std::lock_guard held(mutex_);
            if (!thrown_) {
                thrown_ = std::current_exception();
            }
        }
        lock.lock();
    }
}

void WorkerTeam::helperLoop()
{
    // Equals the initial generation_, so a new helper waits for the first piece; one that starts
    // late sees 1 and still joins it.
    std::uint64_t seen = 0;
    for (;;) {
        stayAwakeUntil([&] { return ending_ || generation_ != seen; });
        {
            std::unique_lock lock(mutex_);
            workCame_.wait(lock, [&] { return ending_ || generation_ != seen; });
            if (ending_) {
                return;
            }
            seen = generation_;
        }
        takeParts();
        {
            const std::lock_guard lock(mutex_);
            --helpersBusy_;
        }
        helperDone_.notify_one();
    }
}

}  // namespace zumgrade
