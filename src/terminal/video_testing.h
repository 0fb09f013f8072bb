// For tests only: steering and watching the video stand-in without a real terminal.
//
// While a VideoTestBench lives, the video services report every call to it and take their
// instructions from it; when it goes, they work as in the program again. One bench at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "terminal/terminal_drawing.h"
#include "terminal/video.h"

namespace zumgrade {

struct VideoShowCall {
    std::uint16_t offset = 0;
    std::uint16_t length = 0;
    bool operator==(const VideoShowCall&) const = default;
};

struct VideoCursorPosition {
    std::uint16_t row = 0;
    std::uint16_t column = 0;
    bool operator==(const VideoCursorPosition&) const = default;
};

class VideoTestBench;

// The stand-in's one inject point; VideoTestBench calls it, nothing else should.
void attachVideoTestBench(VideoTestBench* bench);

class VideoTestBench {
public:
    VideoTestBench() { attachVideoTestBench(this); }
    ~VideoTestBench() { attachVideoTestBench(nullptr); }
    VideoTestBench(const VideoTestBench&) = delete;
    VideoTestBench& operator=(const VideoTestBench&) = delete;

    // Steering.
    int failNextGetBuffer = 0;                           // when not 0, the next videoGetBuffer fails with it
    std::optional<std::uint16_t> shortenNextGetBuffer;   // the next videoGetBuffer reports this length
    std::optional<TerminalSize> terminal;                // draw as on a terminal of this size, into `sent`

    // What the services were asked to do, and the cursor position they were given last.
    std::vector<VideoShowCall> shows;
    int cursorMoves = 0;
    int cursorTypeSets = 0;
    VideoCursorPosition cursor;

    // With `terminal` set: every byte the stand-in sent to that terminal.
    std::string sent;

    // Forgets what was recorded so far (shows, cursor calls, bytes sent); the steering stays.
    void clearRecord()
    {
        shows.clear();
        cursorMoves = 0;
        cursorTypeSets = 0;
        sent.clear();
    }
};

}  // namespace zumgrade
