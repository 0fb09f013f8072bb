/*
 * Defines the one screen state and error code the library shares.
 */
#include "screen/screen_state.h"

namespace zumgrade {

ScreenState screenState;
std::int32_t screenError = 0;

}  // namespace zumgrade
