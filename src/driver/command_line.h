// The command line: which action to take, and where.
#pragma once

#include <string>

namespace zumgrade {

enum class Action {
    run,      // the conversion
    check,    // report what the run would do, changing nothing
    restore,  // put the 1.10 files back under their names
    help,
    version,
};

struct CommandLine {
    Action action = Action::run;
    bool json = false;      // the check's report as JSON
    std::string directory;  // where to work; empty for the current directory
};

// A usage error: a line of its own on standard error, then the hint to --help, and this status.
inline constexpr int statusUsageError = 64;

struct ParsedCommandLine {
    bool ok = false;
    CommandLine commandLine;  // when ok
    std::string error;        // when not: what was wrong, in one line without its line end
};

// Reads the options the GNU way (getopt_long: short and long forms, options anywhere, "--" ends
// them). Arguments that are not options are ignored.
ParsedCommandLine parseCommandLine(int argc, char* argv[]);

// The usage text that --help prints.
const char* usageText();

// The line that follows a usage error.
inline constexpr char usageHint[] = "Try 'zumgrade --help' for more information.\n";

}  // namespace zumgrade
