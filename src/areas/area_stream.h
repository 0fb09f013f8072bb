// Reading the areas of an area file, in either layout: records one after another, each followed by
// its address list in stream form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "areas/area_list.h"
#include "areas/area_record.h"
#include "platform/input_damage.h"

namespace zumgrade {

// Fills a fresh (all zero) record from the stream in one layout; false when no further record is
// there, with `leftOver` set to the bytes it found, too few to make a record.
using AreaRecordReader = bool (*)(std::FILE* in, AreaRecord& record, std::size_t& leftOver);

// Reads areas until `readRecord` finds no further record, each with its list read in sorted mode,
// and puts them into an area list: ascending tags, the first area of each tag. An area whose tag
// came before is dropped as soon as it has been read, so memory follows the areas kept, not the
// file's size. A list that the file cuts short ends there; its area stays with the entries read
// from it, and the next record read finds the end of the file. `fileSize` is the size of the
// stream's file (0 when unknown), for making room up front. `damage`, when given, receives the
// records and the list that the file cut short and the bytes at its end that make no record.
// May throw std::bad_alloc.
AreaList readAreas(std::FILE* in, std::uint64_t fileSize, AreaRecordReader readRecord, InputDamage* damage = nullptr);

// The most areas that `bytes` of an area file of either layout can hold: every area takes at least
// 397 bytes (its record and the byte that ends its list), but for a last one that the file cuts
// short.
std::size_t mostAreasIn(std::uint64_t bytes);

}  // namespace zumgrade
