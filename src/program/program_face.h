// What the three programs say alike: the --version text and a usage error.
#pragma once

#include <string_view>

#include "program/exit_status.h"  // statusUsageError

namespace zumgrade {

// The --version text in the GNU form: "PROGRAM (Zumgrade) 1.22P", then the copyright and the
// license lines.
void printVersion(std::string_view program);

// A usage error on standard error: "PROGRAM: MESSAGE", then the hint to --help. Returns
// statusUsageError.
int reportUsageError(std::string_view program, std::string_view message);

}  // namespace zumgrade
