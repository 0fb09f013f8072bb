// Reading the areas of an area file, in either layout: records one after another, each followed by
// its address list in stream form.
#pragma once

#include <cstddef>
#include <cstdio>

#include "areas/area_list.h"
#include "areas/area_record.h"

namespace zumgrade {

// Fills a fresh (all zero) record from the stream in one layout; false when no further record is
// there.
using AreaRecordReader = bool (*)(std::FILE* in, AreaRecord& record);

// Reads areas until `readRecord` finds no further record, each with its list read in sorted mode,
// and puts them into an area list: ascending tags, the first area of each tag. A list that the
// file cuts short ends there; its area stays with the entries read from it, and the next record
// read finds the end of the file.
AreaList readAreas(std::FILE* in, AreaRecordReader readRecord);

// The most areas that an area file of either layout can hold from where `in` stands to its end,
// for making room before reading them: every area takes at least 397 bytes (its record and the
// byte that ends its list), but for a last one that the file cuts short. `in` is left where it
// stood. 0 when the stream cannot tell its size.
std::size_t mostAreasIn(std::FILE* in);

}  // namespace zumgrade
