// The configuration file of the 1.10 layout (zumek.c11) and its conversion.
//
// Old layout, by offset: 0 major, 2 minor (2), 4 three words (dropped), 10 filesListFormat,
// 90 filesListName, 170 flag byte, 171 seven switches, 178 settingsBlock (662), 840 the four texts
// (320), 1160 settingsBlock2 (720), 1880 ten slots of 338 bytes (a dropped word, then slotData);
// at 5260 the address list in stream form, then the chain: a marker byte (0 ends it) and a 96-byte
// item (itemData, then a two-byte link that is dropped) each.
#pragma once

#include <optional>

#include "platform/file_attributes.h"

namespace zumgrade {

// Fills globalConfig from zumek.c11 in the current layout. Returns 1 when the file was read (a
// file cut short included), 0 when it cannot be opened or its minor number is not 2; the reason
// for a 0 is written to standard output. A read that fails (an I/O error, not the end of the file)
// is a failed load: its reason is written on a line of its own and the result is 0.
int loadOldConfig();

// As above; `source`, when given, receives the mode, owner and group of the file that was read.
int loadOldConfig(std::optional<FileAttributes>* source);

}  // namespace zumgrade
