#include "platform/progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace zumgrade {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds redrawEvery{100};

struct Line {
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<const ProgressTask*> tasks;  // live ones, in the order they began
    std::thread drawer;
    unsigned generation = 0;                 // a drawer runs while the generation it began in lasts
    std::optional<Clock::time_point> started;  // when the first task of the program began
    std::size_t shown = 0;                   // characters of the line on the terminal now

    // Where the line goes: decided at the first task, from standard error, unless a test steered it.
    bool decided = false;
    bool onTerminal = false;
    int fd = STDERR_FILENO;
    int columns = 0;  // 0: ask the terminal
    std::chrono::milliseconds delay{500};

    ~Line()
    {
        {
            const std::lock_guard lock(mutex);
            ++generation;
        }
        wake.notify_all();
        if (drawer.joinable()) {
            drawer.join();
        }
    }
};

Line& line()
{
    static Line state;
    return state;
}

thread_local ProgressTask* threadTask = nullptr;

void writeAll(int fd, const std::string& text)
{
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;  // progress that cannot be shown is not a failure of the work
        }
        done += static_cast<std::size_t>(n);
    }
}

void decide(Line& l)
{
    if (!l.decided) {
        l.decided = true;
        l.onTerminal = ::isatty(STDERR_FILENO) != 0;
        l.fd = STDERR_FILENO;
    }
}

int columnsOf(const Line& l)
{
    if (l.columns > 0) {
        return l.columns;
    }
    winsize ws{};
    return ::ioctl(l.fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 ? ws.ws_col : 80;
}

void erase(Line& l)
{
    if (l.shown > 0) {
        // Built in place: g++ 12 at -O3 warns falsely (-Wrestrict) on "\r" + std::string(...).
        std::string blank(l.shown + 2, ' ');
        blank.front() = '\r';
        blank.back() = '\r';
        writeAll(l.fd, blank);
        l.shown = 0;
    }
}

void draw(Line& l)
{
    std::string text;
    for (const ProgressTask* task : l.tasks) {
        text += (text.empty() ? "" : "; ") + task->text();
    }
    // One column stays free: a character in the last one would wrap on some terminals.
    text.resize(std::min(text.size(), static_cast<std::size_t>(std::max(columnsOf(l) - 1, 0))));
    const std::size_t cleared = l.shown > text.size() ? l.shown - text.size() : 0;
    writeAll(l.fd, "\r" + text + std::string(cleared, ' '));
    l.shown = text.size() + cleared;
}

void drawLoop(unsigned generation)
{
    Line& l = line();
    std::unique_lock lock(l.mutex);
    Clock::time_point next = *l.started + l.delay;
    while (!l.wake.wait_until(lock, next, [&] { return l.generation != generation; })) {
        draw(l);
        next = Clock::now() + redrawEvery;
    }
}

std::string megabytes(std::uint64_t bytes)
{
    return std::to_string(bytes / 1000000);
}

}  // namespace

ProgressTask::ProgressTask(std::string file, std::string doing, std::uint64_t totalBytes)
    : file_(std::move(file)), doing_(std::move(doing)), total_(totalBytes), outer_(threadTask), shown_(false)
{
    threadTask = this;
    Line& l = line();
    const std::lock_guard lock(l.mutex);
    decide(l);
    if (!l.onTerminal) {
        return;
    }
    l.tasks.push_back(this);
    shown_ = true;
    if (!l.started) {
        l.started = Clock::now();
    }
    if (!l.drawer.joinable()) {
        try {
            l.drawer = std::thread(drawLoop, l.generation);
        } catch (const std::system_error&) {
            l.tasks.pop_back();  // no thread to be had: the work goes on without the line
            shown_ = false;
        }
    }
}

ProgressTask::~ProgressTask()
{
    threadTask = outer_;
    if (!shown_) {
        return;
    }
    Line& l = line();
    std::thread finished;
    {
        const std::lock_guard lock(l.mutex);
        l.tasks.erase(std::find(l.tasks.begin(), l.tasks.end(), this));
        if (l.tasks.empty()) {
            erase(l);
            ++l.generation;
            finished = std::move(l.drawer);
        }
    }
    l.wake.notify_all();
    if (finished.joinable()) {
        finished.join();
    }
}

void ProgressTask::restage(std::string doing, std::uint64_t totalBytes)
{
    const std::lock_guard lock(line().mutex);  // the drawer reads the stage
    doing_ = std::move(doing);
    total_ = totalBytes;
    done_.store(0, std::memory_order_relaxed);
}

std::string ProgressTask::text() const
{
    std::string out = file_ + ": " + doing_;
    const std::uint64_t done = done_.load(std::memory_order_relaxed);
    if (total_ > 0) {
        const std::uint64_t reached = std::min(done, total_);
        out += ", " + megabytes(reached) + " of " + megabytes(total_) + " MB (" + std::to_string(reached * 100 / total_) + "%)";
    } else if (done > 0) {
        out += ", " + megabytes(done) + " MB";
    }
    return out;
}

void noteDataBytes(std::uint64_t bytes)
{
    if (ProgressTask* task = threadTask) {
        task->add(bytes);
    }
}

void progressStage(std::string doing, std::uint64_t totalBytes)
{
    if (ProgressTask* task = threadTask) {
        task->restage(std::move(doing), totalBytes);
    }
}

ProgressPause::ProgressPause()
{
    Line& l = line();
    l.mutex.lock();
    erase(l);
}

ProgressPause::~ProgressPause()
{
    line().mutex.unlock();
}

void steerProgressLine(int fd, int columns, int delayMs)
{
    Line& l = line();
    const std::lock_guard lock(l.mutex);
    l.decided = fd >= 0;
    l.onTerminal = fd >= 0;
    l.fd = fd >= 0 ? fd : STDERR_FILENO;
    l.columns = columns;
    l.delay = std::chrono::milliseconds(delayMs);
    l.started.reset();
}

}  // namespace zumgrade
