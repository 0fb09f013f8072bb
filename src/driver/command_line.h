// The command line: which action to take, and where.
#pragma once

#include <string>

namespace zumgrade {

enum class Action {
    run,      // the conversion
    check,    // report what the run would do, changing nothing
    restore,  // put back the files that a run or a downgrade replaced
    downgrade,  // turn the current 1.22P files back into 1.10 files
    help,
    version,
};

struct CommandLine {
    Action action = Action::run;
    bool json = false;      // the check's report as JSON
    bool downgrade = false; // the downgrade, or with check: what the downgrade would do
    bool force = false;     // the downgrade goes on although fields would be lost
    std::string directory;  // where to work; empty for the current directory
};

struct ParsedCommandLine {
    bool ok = false;
    CommandLine commandLine;  // when ok
    std::string error;        // when not: what was wrong, in one line without its line end
};

// Reads the options the GNU way (getopt_long: short and long forms, options anywhere, "--" ends
// them). An operand is a usage error; a later -C is taken relative to the one before.
ParsedCommandLine parseCommandLine(int argc, char* argv[]);

// The usage text that --help prints.
const char* usageText();

}  // namespace zumgrade
