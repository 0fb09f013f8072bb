/*
 * Keeps one process-wide state: the cell buffer, the cursor and a copy of what the terminal shows.
 * Callers take the buffer from videoGetBuffer, change cells in place and then call
 * videoShowBuffer, which sends the differences. The services that draw ask videoTerminalSize first
 * and send nothing without a size. An attached test bench supplies that size and collects the text
 * in place of stdout.
 */
#include "terminal/video.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "terminal/terminal_drawing.h"
#include "terminal/terminal_type.h"
#include "terminal/video_testing.h"

namespace zumgrade {

namespace {

struct VideoState {
    std::array<Cell, screenCells> buffer{};
    // The length videoGetBuffer handed out last; videoShowBuffer draws nothing beyond it, so a
    // shortened length also limits later shows.
    std::uint16_t reportedLength = videoBufferBytes;
    VideoCursorPosition cursor;
    // A two-line underline in a 16-line character cell, visible.
    VideoCursorType cursorType{14, 15, 1, 0};
    TerminalCopy shown;  // what the terminal shows of the buffer

    // Set while a test's VideoTestBench lives: the services report to it and draw into it.
    VideoTestBench* bench = nullptr;
};

VideoState& video()
{
    // Built on first use, so it is ready even for a call made during static initialisation.
    static VideoState state;
    return state;
}

void writeToTerminal(const std::string& text)
{
    if (text.empty()) {
        return;
    }
    if (VideoTestBench* bench = video().bench) {
        bench->sent += text;
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

std::optional<TerminalSize> videoTerminalSize()
{
    if (const VideoTestBench* bench = video().bench) {
        return bench->terminal;
    }
    // A terminal that cannot place the cursor (TERM unset, "dumb", or unknown) gets the
    // program's lines only, as a pipe does.
    if (::isatty(STDOUT_FILENO) == 0 || !thisTerminalTakesCursorControl()) {
        return std::nullopt;
    }
    TerminalSize size;
    winsize ws{};
    // A size of zero rows or columns counts as not told, and the 80 x 25 defaults stay.
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        size.rows = ws.ws_row;
        size.columns = ws.ws_col;
    }
    return size;
}

void attachVideoTestBench(VideoTestBench* bench)
{
    VideoState& v = video();
    v.bench = bench;
    v.shown = {};  // a bench's terminal starts unknown, and so does the real one after it
}

int videoGetBuffer(Cell*& buffer, std::uint16_t& length)
{
    VideoState& v = video();
    std::optional<std::uint16_t> shortened;
    if (VideoTestBench* bench = v.bench) {
        // The exchange makes the failure happen once. Returning here leaves a requested shortening
        // pending for the next call that succeeds.
        if (const int code = std::exchange(bench->failNextGetBuffer, 0); code != 0) {
            return code;
        }
        shortened = std::exchange(bench->shortenNextGetBuffer, std::nullopt);
    }
    // The outer min keeps a bench from reporting more than the 4000 bytes that exist.
    v.reportedLength = std::min(shortened.value_or(videoBufferBytes), videoBufferBytes);
    buffer = v.buffer.data();
    length = v.reportedLength;
    return 0;
}

void videoShowBuffer(std::uint16_t offset, std::uint16_t length)
{
    VideoState& v = video();
    if (VideoTestBench* bench = v.bench) {
        bench->shows.push_back({offset, length});
    }
    if (const auto size = videoTerminalSize()) {
        const std::span<const Cell> visible(v.buffer.data(), v.reportedLength / sizeof(Cell));
        const std::size_t firstCell = offset / sizeof(Cell);
        // Rounds up so that a cell touched by half is drawn: offset 3 with length 2 covers bytes 3
        // and 4, giving firstCell 1 and endCell 3, cells 1 and 2.
        const std::size_t endCell = (std::size_t{offset} + length + 1) / sizeof(Cell);
        writeToTerminal(presentCells(v.shown, visible, firstCell, endCell, *size, v.cursor.row, v.cursor.column));
    }
}

void videoClearDisplay()
{
    VideoState& v = video();
    if (const auto size = videoTerminalSize()) {
        writeToTerminal(clearTerminal(v.shown, *size));
    }
}

void videoSetCursorPosition(std::uint16_t row, std::uint16_t column)
{
    VideoState& v = video();
    // Stored even without a terminal, because videoShowBuffer puts the cursor back here after
    // drawing.
    v.cursor = {row, column};
    if (VideoTestBench* bench = v.bench) {
        ++bench->cursorMoves;
        bench->cursor = v.cursor;
    }
    if (const auto size = videoTerminalSize()) {
        writeToTerminal(moveTerminalCursor(row, column, *size));
    }
}

void videoGetCursorType(VideoCursorType& type)
{
    type = video().cursorType;
}

void videoSetCursorType(const VideoCursorType& type)
{
    VideoState& v = video();
    v.cursorType = type;
    if (VideoTestBench* bench = v.bench) {
        ++bench->cursorTypeSets;
    }
    if (videoTerminalSize()) {
        // Only hiding and showing reach the terminal; the line numbers and width are just kept for
        // videoGetCursorType.
        writeToTerminal(type.attribute == -1 ? "\x1b[?25l" : "\x1b[?25h");
    }
}

}  // namespace zumgrade
