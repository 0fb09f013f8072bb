// Zumgrade: upgrades the configuration, area and node files in the current directory from the
// 1.10 layout to the 1.22P layout. It takes no arguments and asks no questions.
#include <cstdlib>

#include "driver/conversion_sequence.h"
#include "driver/startup.h"
#include "screen/screen_buffer.h"

int main()
{
    using namespace zumgrade;
    initScreen();
    clearScreen();
    printBanner();
    if (!moveOldFilesAside()) {
        return 1;
    }
    return runConversionSequence();
}
