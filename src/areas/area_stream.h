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

// How the records of one layout are read: `readImage` fills a fresh (all zero) image from the
// stream and returns how many of the record's bytes the file held (the record's size when whole);
// fewer than `leastHeld` make no record.
struct AreaLayout {
    std::size_t (*readImage)(std::FILE* in, AreaImage& image);
    std::size_t leastHeld;
};

// Reads areas until the stream holds no further record, each with its list read in sorted mode,
// and puts them into an area list: ascending tags, the first area of each tag. An area whose tag
// came before is dropped as soon as it has been read, so memory follows the areas kept, not the
// file's size. A list that the file cuts short ends there; its area stays with the entries read
// from it, and the next record read finds the end of the file. `fileSize` is the size of the
// stream's file (0 when unknown), for making room up front. `damage` receives a last record or
// list cut short and the bytes at the end too few for a record. May throw std::bad_alloc.
AreaList readAreas(std::FILE* in, std::uint64_t fileSize, const AreaLayout& layout, InputDamage& damage);

}  // namespace zumgrade
