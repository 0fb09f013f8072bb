// One key from the console, without echo and without waiting for Enter.
#pragma once

namespace zumgrade {

// When standard input is a terminal, switches it to single-key input without echo, reads one key
// (its first byte) and restores the terminal's settings. Otherwise reads one byte of standard
// input, so a key can be given through a pipe or a file. Returns the byte (0 to 255), or -1 at the
// end of input or on a read error.
int readConsoleKey();

}  // namespace zumgrade
