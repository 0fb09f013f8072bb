// Nested hiding of the hardware cursor: it is hidden by the first hideCursor and shown again by
// the showCursor that matches it.
#pragma once

namespace zumgrade {

int hideCursor();  // returns 1
int showCursor();  // returns 1; does nothing while the cursor is not hidden

}  // namespace zumgrade
