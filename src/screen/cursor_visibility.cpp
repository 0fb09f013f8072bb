/*
 * Counts nested hide requests in screenState, so that just the outermost hide and its matching
 * show touch the real cursor.
 */
#include "screen/cursor_visibility.h"

#include "terminal/video.h"
#include "screen/screen_state.h"

namespace zumgrade {

int hideCursor()
{
    ScreenState& s = screenState;
    if (s.cursorHideCount++ == 0) {
        if (!s.cursorShapeSaved) {
            videoGetCursorType(s.savedCursorShape);
            s.cursorShapeSaved = true;
        }
        VideoCursorType hidden = s.savedCursorShape;
        hidden.attribute = -1;
        videoSetCursorType(hidden);
    }
    return 1;
}

int showCursor()
{
    ScreenState& s = screenState;
    // An unmatched call must stop here, or the unsigned count would wrap from 0 to 255.
    if (s.cursorHideCount == 0) {
        return 1;
    }
    if (--s.cursorHideCount == 0 && s.cursorShapeSaved) {
        VideoCursorType shown = s.savedCursorShape;
        // Not the saved attribute, which is -1 if the cursor was already hidden when read.
        shown.attribute = 1;
        videoSetCursorType(shown);
    }
    return 1;
}

}  // namespace zumgrade
