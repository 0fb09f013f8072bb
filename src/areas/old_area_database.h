// The area database in the old (1.10) layout, and its conversion.
//
// Each old record is 396 bytes, followed by the area's address list in stream form. Its bytes 0 to
// 375 hold the same fields as the current record; its last 20 bytes (ten 16-bit values) are not
// carried. No header, count or trailer.
#pragma once

#include <cstdio>

#include "areas/area_list.h"
#include "platform/data_file.h"

namespace zumgrade {

// Opened through the case-blind lookup, so this also reaches ZUMEK.A11.
inline constexpr const char* oldAreaDatabaseName = "zumek.a11";

// Reads one old record field by field into `record`'s image (bytes 0 to 375); its other fields are
// not touched. Returns 1 when the 21 bytes of the tag were read whole, else 0. Only the tag's read
// decides: a file that ends later inside the record leaves the bytes it does not hold as `record`
// had them (zero for a fresh record), and a 16-bit value cut in half reads as 0.
int readOldAreaRecord(std::FILE* in, AreaRecord& record);

// Reads "zumek.a11" into an area list: every area's list in sorted mode, of areas with the same tag
// the first with its own list. Fewer than 21 bytes after the last list end the loading. A last area
// that the file cuts short after its tag stays, with what was read of it: the rest of its record
// zero, and of its list the entries read whole. An empty list when the file cannot be opened or
// holds no record. Costs n log n for areas in any order, linear for areas stored in tag order.
AreaList loadOldAreaDatabase();

// As above, and tells in `report` what became of the reading: a failure to open or to read the
// file (an I/O error, not its end), or too little memory, gives an empty list and the reason; on
// success `report.source` tells the mode, owner and group of the file that was read.
AreaList loadOldAreaDatabase(ReadReport& report);

// The same from an old area file open for binary reading, from where it stands to its end; the
// caller closes it and looks at the stream's error state. `damage`, when given, receives what the
// file cut short or held too few bytes for.
AreaList loadOldAreaDatabase(std::FILE* in, InputDamage* damage = nullptr);

}  // namespace zumgrade
