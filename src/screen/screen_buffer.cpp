#include "screen/screen_buffer.h"

#include <cstdio>
#include <cstdlib>

#include "platform/video.h"
#include "screen/screen_state.h"

namespace zumgrade {

int initScreen()
{
    std::uint8_t* buffer = nullptr;
    std::uint16_t length = 0;
    const int result = videoGetBuffer(buffer, length);
    if (result != 0) {
        std::fprintf(stderr, "errCode from VioGetBuf = %d\n", result);
        std::exit(1);
    }
    screenState.buffer = {buffer, length};
    return 1;
}

void clearScreen()
{
    for (int row = 0; row < screenRows; ++row) {
        for (int column = 0; column < screenColumns; ++column) {
            if (std::uint8_t* cell = screenCellAt(row, column)) {
                cell[0] = ' ';
                cell[1] = 0x07;
            }
        }
    }
    videoShowBuffer(0, screenBytes);
    videoSetCursorPosition(0, 0);
}

std::uint8_t* screenCellAt(int row, int column)
{
    if (row < 0 || row >= screenRows || column < 0 || column >= screenColumns) {
        return nullptr;
    }
    const std::size_t offset = screenOffset(row, column);
    if (offset + 2 > screenState.buffer.size()) {
        return nullptr;
    }
    return &screenState.buffer[offset];
}

}  // namespace zumgrade
