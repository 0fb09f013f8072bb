// The old (1.10) node database and its conversion into a node list.
#pragma once

#include <cstdio>
#include <string_view>

#include "nodes/node_list.h"
#include "nodes/node_record.h"
#include "platform/data_file.h"

namespace zumgrade {

// The old node database, where the run has moved it aside (found whatever the case of its name).
inline constexpr std::string_view oldNodeDatabaseName = "zumek.n11";

// Reads one old record from `file` into `record`, which holds the defaults of a new record.
// Returns 0, leaving the record alone, when the 20 address bytes cannot be read whole. Otherwise
// returns 1 with the old fields moved to their new places: of a record cut short after its
// address, the bytes that the file still holds are taken and the rest keep their defaults, and a
// missing letterFlag counts as not zero.
int readOldNodeRecord(std::FILE* file, NodeRecord& record);

// Converts every old record of the old node database into a node list. Of several records with
// the same address the first in the file stays. Empty when the file cannot be opened.
// The file is read in bounded chunks, and a record whose address came before is dropped as it is
// read, so memory follows the records kept, not the file's size.
NodeList loadOldNodeDatabase();

// As above, and tells in `report` what became of the reading: a failure to open or to read the
// file (an I/O error, not its end), or too little memory, gives an empty list and the reason; on
// success `report.source` tells the mode, owner and group of the file that was read, and
// `report.damage` a last record that the file cut short or the bytes at its end that were dropped.
NodeList loadOldNodeDatabase(ReadReport& report);

// The same from an old node file open for binary reading, from where it stands to its end; the
// caller closes it and looks at the stream's error state. `damage` as in `report.damage`.
NodeList loadOldNodeDatabase(std::FILE* file, InputDamage* damage = nullptr);

}  // namespace zumgrade
