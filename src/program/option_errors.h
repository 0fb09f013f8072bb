// The words for what getopt_long found wrong, so that the programs say it as GNU programs do.
#pragma once

#include <getopt.h>

#include <string>

namespace zumgrade {

// The one-line message for getopt_long's return of ':' or '?' (called with opterr = 0 and a
// ':' first in its short options), right after that return, while optind and optopt still
// tell of it: "unrecognized option '--x'", "unrecognized option '-x'", "option '--check'
// doesn't allow an argument", "option '-C' requires an argument". (No two long options of
// ours begin alike, so an abbreviation is never ambiguous.)
std::string optionErrorMessage(int returned, char* const argv[], const option longOptions[]);

// The message for an operand where the program takes no more of them.
std::string extraOperandMessage(const char* operand);

}  // namespace zumgrade
