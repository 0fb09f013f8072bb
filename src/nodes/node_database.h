// The node database file: node record images of 286 bytes back to back, in list order, with no
// header, count or trailer.
#pragma once

#include <cstdio>
#include <string_view>

#include "nodes/node_list.h"
#include "platform/atomic_file.h"
#include "platform/data_file.h"
#include "platform/outcome.h"

namespace zumgrade {

// The node database in the current directory (found whatever the case of its name).
inline constexpr std::string_view nodeDatabaseName = "zumek.nod";

// Writes every record of the list, in order, as the new node database, all or nothing: an
// existing file is replaced only when every byte was written and the file closed. The list is
// released in every case. Returns 0 on success, else -1.
int writeNodeDatabase(NodeList list);

// The same, telling the system's reason for a failure. `place` names the old file that the new
// one replaces (see AtomicFileWriter).
Outcome writeNodeDatabase(NodeList list, const NewFilePlace& place);

// Writes the list's records, in order, to `out` as a node database holds them. False at the first
// failed write.
bool writeNodeList(NodeList& list, std::FILE* out);

// Reads the node database into a node list: every whole record, in address order, the first of
// several with the same address kept; a final part record is dropped. Empty when the file cannot
// be opened. A repeat is dropped as it is read, so memory follows the records kept, not the
// file's size.
NodeList readNodeDatabase();

// As above, and tells in `report` what became of the reading: a failure to open or to read the
// file (an I/O error, not its end), or too little memory, gives an empty list and the reason; on
// success `report.source` tells the mode, owner and group of the file, and `report.damage` the
// bytes of a trailing piece shorter than a record.
NodeList readNodeDatabase(ReadReport& report);

// The same from a node file open for binary reading, from where it stands to its end; the caller
// closes it.
NodeList readNodeDatabase(std::FILE* file);

}  // namespace zumgrade
