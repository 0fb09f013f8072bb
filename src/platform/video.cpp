/*
 * Keeps a text screen in memory and mirrors it to standard output when that is a terminal. A
 * caller gets the buffer, writes cells into it and then asks for a range to be shown; the bytes
 * reach the terminal at that point. All functions share one state, which also holds the cursor, a
 * record of calls and the results forced on the next buffer request. State and record are updated
 * with or without a terminal.
 */
#include "platform/video.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "platform/terminal_drawing.h"
#include "platform/video_probe.h"

namespace zumgrade {

namespace {

struct VideoState {
    std::array<std::uint8_t, videoBufferBytes> buffer{};
    // The length given out by the last successful videoGetBuffer; drawing stops there.
    std::uint16_t reportedLength = videoBufferBytes;
    VideoCursorPosition cursor;
    // A two-line underline in a 16-line character cell, visible.
    VideoCursorType cursorType{14, 15, 1, 0};

    // An error code for the next videoGetBuffer to return once; 0 means none.
    int failNextGet = 0;
    std::optional<std::uint16_t> shortenNextGet;
    bool recording = false;
    VideoRecord record;
};

VideoState& video()
{
    static VideoState state;
    return state;
}

// The terminal's size, or null when standard output is not a terminal.
std::optional<TerminalSize> terminalSize()
{
    // Asked anew at each call, so a resized terminal is followed from the next output on.
    if (::isatty(STDOUT_FILENO) == 0) {
        return std::nullopt;
    }
    TerminalSize size;  // 80 x 25 when the terminal does not tell
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        size.rows = ws.ws_row;
        size.columns = ws.ws_col;
    }
    return size;
}

void writeToTerminal(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    // The sequences end without a newline, so they could otherwise wait in the stream's buffer.
    std::fflush(stdout);
}

}  // namespace

int videoGetBuffer(std::uint8_t*& buffer, std::uint16_t& length)
{
    VideoState& v = video();
    // A forced failure leaves the caller's buffer and length untouched, and a pending shortened
    // length stays for the request after it.
    if (v.failNextGet != 0) {
        const int code = v.failNextGet;
        v.failNextGet = 0;
        return code;
    }
    // A shortened length lasts until the next successful request, which goes back to the full size
    // unless shortened again.
    v.reportedLength = v.shortenNextGet.value_or(videoBufferBytes);
    v.shortenNextGet.reset();
    buffer = v.buffer.data();
    length = v.reportedLength;
    return 0;
}

void videoShowBuffer(std::uint16_t offset, std::uint16_t length)
{
    VideoState& v = video();
    if (v.recording) {
        v.record.shows.push_back({offset, length});
    }
    if (const auto size = terminalSize()) {
        // Passing the reported length makes drawCells clip to it: after a request shortened to 160
        // bytes, nothing below the first row of 80 cells is drawn.
        const std::span<const std::uint8_t> visible(v.buffer.data(), v.reportedLength);
        writeToTerminal(drawCells(visible, offset, length, *size, v.cursor.row, v.cursor.column));
    }
}

void videoSetCursorPosition(std::uint16_t row, std::uint16_t column)
{
    VideoState& v = video();
    // Kept as given; the clamping to the terminal affects just the sequence sent.
    v.cursor = {row, column};
    if (v.recording) {
        ++v.record.cursorMoves;
    }
    if (const auto size = terminalSize()) {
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
    if (v.recording) {
        ++v.record.cursorTypeSets;
    }
    if (terminalSize()) {
        // An attribute of -1 hides the cursor and any other value shows it. The shape is stored
        // for videoGetCursorType but not sent.
        writeToTerminal(type.attribute == -1 ? "\x1b[?25l" : "\x1b[?25h");
    }
}

void videoFailNextGetBuffer(int errorCode)
{
    video().failNextGet = errorCode;
}

void videoShortenNextGetBuffer(std::uint16_t length)
{
    // Capped because the length later bounds a span over the buffer.
    video().shortenNextGet = std::min(length, videoBufferBytes);
}

void videoStartRecording()
{
    VideoState& v = video();
    // Starting again drops what was recorded before.
    v.record = {};
    v.recording = true;
}

const VideoRecord& videoRecord()
{
    // Refers to the live record, so later calls change what the caller sees.
    return video().record;
}

VideoCursorPosition videoCursorPosition()
{
    return video().cursor;
}

}  // namespace zumgrade
