// The process-wide state of the text-screen library, for the library's own files. Tests reach it
// through screen/screen_testing.h.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "terminal/video.h"
#include "screen/window.h"

namespace zumgrade {

struct ScreenState {
    std::span<Cell> buffer;          // the screen buffer, as long as the system reports it; empty until initScreen
    Window* current = nullptr;       // the top-most open window, the target of all output
    Window* windowList = nullptr;    // the bottom-most open window; `next` leads up to `current`

    // Every open window, in no particular order; the stacking order is the next/prev chain.
    std::vector<std::unique_ptr<Window>> openWindows;

    // Nested cursor hiding: the cursor is hidden while the count is above 0. The shape is read
    // once, before the first hiding, and used for every later hiding and showing.
    std::uint8_t cursorHideCount = 0;
    bool cursorShapeSaved = false;
    VideoCursorType savedCursorShape;
};

extern ScreenState screenState;

// The library's last-error code: 0 success, 1 position or size outside the screen, 2 no memory
// for a window, 3 the window given is not open, 4 no window is open.
extern std::int32_t screenError;

}  // namespace zumgrade
