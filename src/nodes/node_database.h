// The node database file: node record images of 286 bytes back to back, in list order, with no
// header, count or trailer.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "nodes/node_list.h"
#include "platform/atomic_file.h"

namespace zumgrade {

// The node database in the current directory (found whatever the case of its name).
inline constexpr std::string_view nodeDatabaseName = "zumek.nod";

// Writes every record of the list, in order, as the new node database, all or nothing: an
// existing file is replaced only when every byte was written and the file closed. The list is
// released in every case. Returns 0 on success, else -1, with the system's reason in `*reason`
// when it is given. `place` names the old file that the new one replaces (see AtomicFileWriter).
int writeNodeDatabase(NodeList list, std::string* reason = nullptr, const NewFilePlace& place = {});

// Writes the records as the file holds them to a stream open for binary writing; their link
// slots are emptied, and the caller closes the stream. False at the first write that fails.
bool writeNodeDatabaseTo(std::FILE* out, NodeList& list);

// Reads the node database into a node list: every whole record, in address order, the first of
// several with the same address kept; a final part record is dropped. Empty when the file cannot
// be opened.
NodeList readNodeDatabase();

// The same from a node file open for binary reading, from where it stands to its end; the caller
// closes it.
NodeList readNodeDatabase(std::FILE* file);

}  // namespace zumgrade
