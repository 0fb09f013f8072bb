// Whether the terminal that TERM names takes the sequences the screen is drawn with: clearing it
// and moving the cursor to a place. Told from the terminal's terminfo entry, looked up in the
// terminfo directories the way the system's own terminal library does, without that library.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zumgrade {

// The directories where terminfo entries are looked up, in order: $TERMINFO, ~/.terminfo, the
// entries of $TERMINFO_DIRS (an empty entry stands for the system's directories), then the
// system's directories.
std::vector<std::string> terminfoDirectories();

// True when `term` (TERM's value, none when it is unset) names a terminal whose compiled terminfo
// entry, the first found in `directories`, can clear the screen and place the cursor. False for
// no or an empty name, for "dumb", for a name that no directory holds, and for an entry that lacks
// either capability or cannot be read.
bool terminalTakesCursorControl(const std::optional<std::string>& term, const std::vector<std::string>& directories);

// The same for this process's TERM and terminfo directories, looked up the first time it is asked.
bool thisTerminalTakesCursorControl();

}  // namespace zumgrade
