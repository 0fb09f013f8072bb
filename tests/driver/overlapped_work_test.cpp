#include "driver/overlapped_work.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace zumgrade {
namespace {

using std::chrono::seconds;

// Starts no thread, as where the system has none to give.
std::thread noThread(std::function<void()>)
{
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

// What happened, in order, and on which thread; safe to add to from several threads.
class Log {
public:
    void add(const std::string& event)
    {
        const std::lock_guard lock(mutex_);
        events_.push_back(event + (std::this_thread::get_id() == caller_ ? "" : " (alongside)"));
        changed_.notify_all();
    }
    // Waits (up to a time no test needs) for `event` to have happened on some thread.
    bool awaits(const std::string& event)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, seconds(10), [&] {
            for (const std::string& e : events_) {
                if (e.starts_with(event)) {
                    return true;
                }
            }
            return false;
        });
    }
    std::vector<std::string> events()
    {
        const std::lock_guard lock(mutex_);
        return events_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
    const std::thread::id caller_ = std::this_thread::get_id();
};

struct Mode {
    const char* what;
    bool alongside;  // asked for
    ThreadStart start;
    bool onThread;   // had
};
const Mode modes[] = {{"alongside", true, startThread, true},
                      {"not alongside", false, startThread, false},
                      {"alongside, no thread to be had", true, noThread, false}};

TEST(WorkAhead, BeginsOnAThreadOfItsOwnOrElseWhenItsResultIsAskedFor)
{
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.what);
        Log log;
        WorkAhead<int> work(mode.alongside, [&] { log.add("work"); return 7; }, mode.start);
        if (mode.onThread) {
            EXPECT_TRUE(log.awaits("work"));  // before its result is asked for
        }
        log.add("asked");
        EXPECT_EQ(work.result(), 7);
        EXPECT_EQ(work.result(), 7);  // done once
        EXPECT_EQ(work.onThread(), mode.onThread);
        const std::vector<std::string> expected =
            mode.onThread ? std::vector<std::string>{"work (alongside)", "asked"} : std::vector<std::string>{"asked", "work"};
        EXPECT_EQ(log.events(), expected);
    }
}

TEST(WorkAhead, WorkNeverAskedForIsDoneOnlyIfBegunAndIsWaitedFor)
{
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.what);
        Log log;
        {
            const WorkAhead<int> work(mode.alongside, [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                log.add("work");
                return 1;
            }, mode.start);
        }
        log.add("gone");
        const std::vector<std::string> expected =
            mode.onThread ? std::vector<std::string>{"work (alongside)", "gone"} : std::vector<std::string>{"gone"};
        EXPECT_EQ(log.events(), expected);
    }
}

TEST(WorkAhead, AnExceptionOfTheWorkComesOutWhereItsResultIsTaken)
{
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.what);
        WorkAhead<int> work(mode.alongside, []() -> int { throw std::runtime_error("no memory"); }, mode.start);
        EXPECT_THROW(work.result(), std::runtime_error);
        EXPECT_THROW(work.result(), std::runtime_error);
    }
}

// What the next step's work leaves, dropped or not.
struct Left {
    Log* log = nullptr;
    bool ok = true;
    Left(Log* l, bool o) : log(l), ok(o) {}
    Left(Left&& other) noexcept : log(std::exchange(other.log, nullptr)), ok(other.ok) {}
    Left& operator=(Left&&) = delete;
    ~Left()
    {
        if (log != nullptr) {
            log->add("next's result dropped");
        }
    }
};

// The caller's side of a handover, as the run goes: the first step's outcome, and only if it is
// success the next step's line and then its outcome.
std::vector<std::string> handOver(const Mode& mode, bool finishes, bool nextSucceeds)
{
    Log log;
    {
        StepHandover<bool, Left> handover(
            mode.alongside,
            [&] {
                // Ends only once the next step's work has begun, where they overlap.
                if (mode.onThread) {
                    EXPECT_TRUE(log.awaits("next"));
                }
                log.add("finish");
                return finishes;
            },
            [&] {
                log.add("next");
                return Left(&log, nextSucceeds);
            },
            mode.start);
        if (!handover.finished()) {
            log.add("first step failed");
        } else {
            log.add("next step's line");
            log.add(handover.next().ok ? "next step succeeded" : "next step failed");
        }
    }
    log.add("gone");
    return log.events();
}

TEST(StepHandover, OutcomesAreToldInTheOrderOfOneThreadWhateverRanAlongside)
{
    struct Case {
        bool finishes;
        bool nextSucceeds;
        std::vector<std::string> overlapped;  // the events where the two ran at once
        std::vector<std::string> inTurn;      // not alongside, or no thread to be had
    };
    const Case cases[] = {
        {true, true,
         {"next", "finish (alongside)", "next step's line", "next step succeeded", "next's result dropped", "gone"},
         {"finish", "next step's line", "next", "next step succeeded", "next's result dropped", "gone"}},
        {true, false,
         {"next", "finish (alongside)", "next step's line", "next step failed", "next's result dropped", "gone"},
         {"finish", "next step's line", "next", "next step failed", "next's result dropped", "gone"}},
        // A first step that fails: the next step's work, done already alongside, is dropped; in
        // turn it is never begun.
        {false, true,
         {"next", "finish (alongside)", "first step failed", "next's result dropped", "gone"},
         {"finish", "first step failed", "gone"}},
    };
    for (const Mode& mode : modes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode.what) + (c.finishes ? "" : ", first step fails") +
                         (c.nextSucceeds ? "" : ", next step fails"));
            EXPECT_EQ(handOver(mode, c.finishes, c.nextSucceeds), mode.onThread ? c.overlapped : c.inTurn);
        }
    }
}

TEST(StepHandover, AnExceptionInEitherBranchComesOutOnTheCallingThread)
{
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.what);
        {
            StepHandover<bool, int> handover(
                mode.alongside, []() -> bool { throw std::runtime_error("finish"); }, [] { return 1; }, mode.start);
            EXPECT_THROW(static_cast<void>(handover.finished()), std::runtime_error);
        }
        const auto failingNext = [&] {
            StepHandover<bool, int> handover(
                mode.alongside, [] { return true; }, []() -> int { throw std::runtime_error("next"); }, mode.start);
            EXPECT_TRUE(handover.finished());
            static_cast<void>(handover.next());
        };
        EXPECT_THROW(failingNext(), std::runtime_error);
    }
}

// Work begun ahead that needs a value part-way waits for it on its thread; given, the work goes
// on with it, withdrawn (also before the work began), the work goes on without it. Only the first
// word counts. Not on a thread, the value is there by the time the work is done.
TEST(LaterValue, WorkAheadWaitsForTheValueOrForWordThatNoneComes)
{
    struct Case {
        const char* what;
        bool gives;
        int expected;
    };
    const Case cases[] = {{"given", true, 42}, {"withdrawn", false, -1}};
    for (const Mode& mode : modes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode.what) + ", " + c.what);
            Log log;
            LaterValue<int> later;
            WorkAhead<int> work(mode.alongside, [&] {
                log.add("begun");
                const std::optional<int>& value = later.take();
                log.add("took");
                return value.value_or(-1);
            }, mode.start);
            if (mode.onThread) {
                EXPECT_TRUE(log.awaits("begun"));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                EXPECT_EQ(log.events(), std::vector<std::string>{"begun (alongside)"}) << "it waits";
            }
            if (c.gives) {
                later.give(42);
            }
            later.withdraw();  // after a give, ignored
            later.give(7);     // ignored too
            EXPECT_EQ(work.result(), c.expected);
        }
    }
}

}  // namespace
}  // namespace zumgrade
