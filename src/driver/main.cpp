// Zumgrade: upgrades the configuration, area and node files in the current directory from the
// 1.10 layout to the 1.22P layout. It takes no arguments and asks no questions.
#include <cstdio>

#include "driver/upgrade_run.h"
#include "screen/screen_buffer.h"

int main()
{
    using namespace zumgrade;
    // Each progress line reaches a pipe or a log file as it is written, so that the output of a
    // run that was stopped shows how far it got.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    initScreen();
    clearScreen();
    return runUpgrade();
}
