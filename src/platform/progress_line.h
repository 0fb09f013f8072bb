// A line on standard error that tells how far long work has got: which file, what is being done
// to it, and how far, in bytes ("ZUMEK.N11: reading, 120 of 858 MB (13%)").
//
// It is shown only when standard error is a terminal, and only once the program has worked for
// half a second, so that quick work shows nothing; then it is rewritten ten times a second, by a
// thread of its own, for as long as a task lives. It is plain characters and carriage returns
// (no escape sequence, so it suits every terminal), cut to the terminal's width so that it never
// wraps, and taken away when the last task ends. Tasks on several threads show side by side.
//
// Everything else the program prints while a task lives goes out under a ProgressPause, so that
// it starts on a clean row.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace zumgrade {

class ProgressTask {
public:
    // What `file` undergoes (`doing`: "reading", "sorting"); `totalBytes` is how far it goes, 0
    // when that is not known. While the task lives it is this thread's task: the bytes that this
    // thread reads from data files and writes to new ones count as its progress.
    ProgressTask(std::string file, std::string doing, std::uint64_t totalBytes = 0);
    ~ProgressTask();
    ProgressTask(const ProgressTask&) = delete;
    ProgressTask& operator=(const ProgressTask&) = delete;

    // Adds to the bytes done; one relaxed atomic add, cheap enough for every block read.
    void add(std::uint64_t bytes) { done_.fetch_add(bytes, std::memory_order_relaxed); }

    // The task goes on to another stage: `doing` from now on, `totalBytes` to go, none done yet.
    void restage(std::string doing, std::uint64_t totalBytes = 0);

    // The task's part of the line, e.g. "ZUMEK.N11: reading, 120 of 858 MB (13%)". The line's
    // thread asks for it with the line locked, which restage takes too.
    std::string text() const;

private:
    std::string file_;
    std::string doing_;
    std::uint64_t total_;
    std::atomic<std::uint64_t> done_{0};
    ProgressTask* outer_;  // the thread's task before this one
    bool shown_;           // registered with the line (standard error is a terminal)
};

// Counts `bytes` of a data file read or written by this thread towards its task, if it has one.
// The data-file streams call it for every block.
void noteDataBytes(std::uint64_t bytes);

// This thread's task, if it has one, goes on to another stage (see restage), so that code that
// does not know the task's file can still tell how far it got.
void progressStage(std::string doing, std::uint64_t totalBytes = 0);

// While it lives, the progress line is off the terminal and not redrawn, so that a line written
// to standard output or standard error meanwhile starts on a clean row. It comes back at the next
// redraw.
class ProgressPause {
public:
    ProgressPause();
    ~ProgressPause();
    ProgressPause(const ProgressPause&) = delete;
    ProgressPause& operator=(const ProgressPause&) = delete;
};

// For tests: draw the line into `fd` as though it were a terminal of `columns` columns (or, with
// fd -1, decide again from standard error), with the first drawing after `delayMs`.
void steerProgressLine(int fd, int columns, int delayMs);

}  // namespace zumgrade
