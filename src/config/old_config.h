// The configuration file of the 1.10 layout (zumek.c11) and its conversion. Its layout is in
// config/old_config_record.h.
#pragma once

#include <cstdio>
#include <optional>

#include "platform/file_attributes.h"

namespace zumgrade {

// Fills globalConfig from zumek.c11 in the current layout. Returns 1 when the file was read (a
// file cut short included), 0 when it cannot be opened or its minor number is not 2; the reason
// for a 0 is written to standard output. A read that fails (an I/O error, not the end of the file)
// is a failed load: its reason is written on a line of its own and the result is 0.
int loadOldConfig();

// The same for an old configuration file open for binary reading at its start; the caller
// closes it. Returns 0 only for a wrong minor number.
int loadOldConfig(std::FILE* in);
// As above; `source`, when given, receives the mode, owner and group of the file that was read.
int loadOldConfig(std::optional<FileAttributes>* source);

}  // namespace zumgrade
