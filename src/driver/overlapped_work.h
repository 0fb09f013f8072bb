// How the run overlaps its steps: work begun on a second thread ahead of when its result is
// needed, and the end of one step overlapped with the work of the next. Whatever runs alongside,
// the results are taken in the order of a run on one thread, so that what the run tells comes in
// that order; where no thread can be had, the work is done on the calling thread in that order.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace zumgrade {

// Starts `work` on a thread of its own; throws std::system_error when no thread can be had.
using ThreadStart = std::function<std::thread(std::function<void()>)>;

inline std::thread startThread(std::function<void()> work)
{
    return std::thread(std::move(work));
}

// Work whose result is wanted later. With `alongside` it begins at once on a thread of its own;
// without, or when no thread can be had, it is done on the calling thread when its result is
// first asked for. Work never asked for and never begun is never done.
template <typename T>
class WorkAhead {
public:
    WorkAhead(bool alongside, std::function<T()> work, const ThreadStart& start = startThread)
        : work_(std::move(work))
    {
        if (alongside) {
            try {
                thread_ = start([this] { run(); });
            } catch (const std::system_error&) {
                // No thread to be had: the work waits for result(), as without `alongside`.
            }
        }
        onThread_ = thread_.joinable();
    }
    WorkAhead(const WorkAhead&) = delete;
    WorkAhead& operator=(const WorkAhead&) = delete;
    // Waits for work still running on its thread.
    ~WorkAhead() { wait(); }

    // Whether the work was begun on a thread of its own.
    bool onThread() const { return onThread_; }

    // The work's result, once it is done: waits for its thread, or does the work here if it has
    // not been done. An exception the work threw comes out here, on the calling thread.
    T& result()
    {
        wait();
        if (!result_ && !thrown_) {
            run();
        }
        if (thrown_) {
            std::rethrow_exception(thrown_);
        }
        return *result_;
    }

private:
    void run()
    {
        try {
            result_.emplace(work_());
        } catch (...) {
            thrown_ = std::current_exception();
        }
    }
    void wait()
    {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    std::function<T()> work_;
    std::optional<T> result_;
    std::exception_ptr thrown_;
    bool onThread_ = false;
    std::thread thread_;  // started once the rest is ready
};

// The end of one step (`finish`, such as committing its file) and the work of the next (`next`,
// up to the point where its outcome can be told), overlapped when `overlap` holds: `finish` runs
// on a second thread while `next` runs on the calling thread, and the constructor returns once
// `next` is done. Without `overlap`, or when no thread can be had, `finish` is done when
// finished() is first called and `next` when next() is: the next step's work begins only once the
// first step has ended, as on one thread.
//
// The caller takes finished() first and, only where it tells success, tells the next step and
// then takes next(). A result of `next` never taken (the first step failed) is dropped with the
// handover.
template <typename Finished, typename Next>
class StepHandover {
public:
    StepHandover(bool overlap, std::function<Finished()> finish, std::function<Next()> next,
                 const ThreadStart& start = startThread)
        : finish_(overlap, std::move(finish), start), next_(false, std::move(next))
    {
        if (finish_.onThread()) {
            next_.result();
        }
    }

    // The first step's end: with `overlap`, once it is done on its thread.
    const Finished& finished() { return finish_.result(); }

    // The next step's work, done here now unless it was done alongside the first step's end.
    Next& next() { return next_.result(); }

private:
    WorkAhead<Finished> finish_;
    WorkAhead<Next> next_;
};

// A value that work begun ahead needs part-way, given later by the thread that began the work:
// the work waits for it in take(). give() hands it over; withdraw() tells that none comes, and
// take() then returns nothing. The first of the two counts. Whoever began the work gives or
// withdraws before waiting for its end, so that the work never waits for ever.
template <typename T>
class LaterValue {
public:
    void give(T value) { settle(std::move(value)); }
    void withdraw() { settle(std::nullopt); }

    // Waits for the value, or for word that none comes.
    const std::optional<T>& take()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return settled_; });
        return value_;
    }

private:
    void settle(std::optional<T> value)
    {
        const std::lock_guard lock(mutex_);
        if (!settled_) {
            value_ = std::move(value);
            settled_ = true;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool settled_ = false;
    std::optional<T> value_;
};

}  // namespace zumgrade
