// What tests use to steer and to observe the video services without a terminal.
#pragma once

#include <cstdint>
#include <vector>

namespace zumgrade {

struct VideoShowCall {
    std::uint16_t offset = 0;
    std::uint16_t length = 0;
    bool operator==(const VideoShowCall&) const = default;
};

struct VideoRecord {
    std::vector<VideoShowCall> shows;  // every videoShowBuffer call, in order
    int cursorMoves = 0;               // videoSetCursorPosition calls
    int cursorTypeSets = 0;            // videoSetCursorType calls
};

struct VideoCursorPosition {
    std::uint16_t row = 0;
    std::uint16_t column = 0;
    bool operator==(const VideoCursorPosition&) const = default;
};

// The next videoGetBuffer call fails with `errorCode` (not 0); the one after succeeds again.
void videoFailNextGetBuffer(int errorCode);

// The next videoGetBuffer call reports a buffer of only `length` bytes (a smaller screen mode).
void videoShortenNextGetBuffer(std::uint16_t length);

// Clears the record and keeps it from now on; before the first call nothing is recorded.
void videoStartRecording();
const VideoRecord& videoRecord();

// Where the last videoSetCursorPosition put the cursor.
VideoCursorPosition videoCursorPosition();

}  // namespace zumgrade
