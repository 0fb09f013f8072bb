// For tests only: a fresh text-screen library for the life of one object, and what tests may look
// at of its state.
#pragma once

#include <cstddef>
#include <span>

#include "terminal/video_testing.h"
#include "screen/screen_buffer.h"
#include "screen/screen_state.h"
#include "screen/window.h"

namespace zumgrade {

// While it lives: the screen buffer obtained, no window open, screenError 0, the cursor not hidden,
// and the video services reporting to `video`. On the way out every window is taken off the stack
// (the library's own ones released, hand-built ones only unlinked) and the state is fresh again.
class ScopedScreenState {
public:
    ScopedScreenState()
    {
        reset();
        // The test bench's video services fail only when a test tells them to.
        (void)initScreen();
    }
    ~ScopedScreenState() { reset(); }
    ScopedScreenState(const ScopedScreenState&) = delete;
    ScopedScreenState& operator=(const ScopedScreenState&) = delete;

    VideoTestBench video;

    // Makes a hand-built window the only open one. The caller keeps it alive while it is open.
    static void install(Window& w)
    {
        w.next = w.prev = nullptr;
        screenState.current = &w;
        screenState.windowList = &w;
    }

    // The screen buffer, as long as the system reported it.
    static std::span<Cell> screen() { return screenState.buffer; }

    // The bottom-most open window, where the stack starts; null while none is open.
    static Window* bottomWindow() { return screenState.windowList; }

    // Windows that the library opened and still owns.
    static std::size_t ownedWindows() { return screenState.openWindows.size(); }

private:
    static void reset()
    {
        screenState.current = nullptr;
        screenState.windowList = nullptr;
        screenState.openWindows.clear();
        screenState.cursorHideCount = 0;
        screenState.cursorShapeSaved = false;
        screenState.savedCursorShape = {};
        screenError = 0;
    }
};

}  // namespace zumgrade
