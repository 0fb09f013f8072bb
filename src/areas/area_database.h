// The area database file in the current layout.
//
// For each area, in ascending tag order: its 396-byte image, then its address list in stream form.
// No header, count or trailer; a database without areas is an empty file.
#pragma once

#include <cstdio>

#include "areas/area_list.h"
#include "platform/atomic_file.h"
#include "platform/data_file.h"
#include "platform/outcome.h"

namespace zumgrade {

// Opened through the case-blind lookup, so this also reaches ZUMEK.ARE.
inline constexpr const char* areaDatabaseName = "zumek.are";

// Reads the area database. Every area's list is read in sorted mode (ascending addresses, no
// repeats); of areas with the same tag the first stays. A trailing piece shorter than a record is
// ignored; a last area whose list the file cuts short stays, with the entries read whole. An empty
// list when the file cannot be opened or holds no whole record. Costs n log n for areas in any
// order, linear for areas stored in tag order (as this program writes them).
AreaList readAreaDatabase();

// As above, and tells in `report` what became of the reading: a failure to open or to read the
// file (an I/O error, not its end), or too little memory, gives an empty list and the reason; on
// success `report.source` tells the mode, owner and group of the file, and `report.damage` a last
// list cut short or a trailing piece shorter than a record.
AreaList readAreaDatabase(ReadReport& report);

// The same from an area file open for binary reading, from where it stands to its end; the caller
// closes it.
AreaList readAreaDatabase(std::FILE* in);

// Writes the areas to the area database, all or nothing, and releases the whole list whatever
// happens. True when the new file is in place; otherwise the file that stood there before is left
// as it was.
bool writeAreaDatabase(AreaList list);

// The same, telling the system's reason for a failure. `place` names the old file that the new
// one replaces (see AtomicFileWriter).
Outcome writeAreaDatabase(AreaList list, const NewFilePlace& place);

// Writes the areas, in list order, to `out` as the area database holds them. False at the first
// failed write.
bool writeAreaList(AreaList& list, std::FILE* out);

}  // namespace zumgrade
