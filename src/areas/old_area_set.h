// The old area database read once for every use of it: the areas kept (the first of each tag) as
// compact bytes, put into tag order, then written out a block at a time, or made into the area
// list that loadOldAreaDatabase gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <vector>

#include "areas/area_list.h"
#include "platform/data_file.h"
#include "platform/input_damage.h"

namespace zumgrade {

struct OldAreaSet {
    struct Area {
        AreaTagKey key;
        std::size_t at;       // where its bytes start in `bytes`
        std::size_t entries;  // addresses of its list as stored, repeats included
    };
    // For each area kept, in file order: the first 376 bytes of its new record (those that come
    // from the old record), then the 20-byte addresses of its list as the file holds them.
    std::vector<std::uint8_t> bytes;
    std::vector<Area> areas;  // in file order until sorted, then in tag order
    InputDamage damage;
    DamagePlace damagePlace;  // where `damage` lies, when there is any
};

// Told of what the reader passes over, for a report of the file as it stands: each whole area
// record, whether the conversion keeps it or drops it as a repeat, and the list behind it.
class OldAreaWatch {
public:
    virtual ~OldAreaWatch() = default;
    // Area `number` of the file (from 1), whole, at `offset`; `repeated` when its tag came before.
    virtual void area(std::uint64_t number, std::uint64_t offset, std::span<const std::uint8_t> tag, bool repeated) = 0;
    // The whole entries of that area's list, as the addresses they hold (20 bytes each, in file
    // order); its first entry at `offset`.
    virtual void list(std::uint64_t offset, std::span<const std::uint8_t> addresses) = 0;
};

// Reads the areas of an old area file open for binary reading, from where it stands to its end,
// by the rules of loadOldAreaDatabase: an area whose tag came before is dropped as it is read, a
// record or list cut short by the end of the file is kept with what the file holds, fewer than 21
// bytes at the end are dropped. `fileSize` (0 when unknown) makes room up front. `watch`, when
// given, is told of every area and list on the way. May throw std::bad_alloc; the caller looks at
// the stream's error state.
OldAreaSet readOldAreaSet(std::FILE* in, std::uint64_t fileSize, OldAreaWatch* watch = nullptr);

// The same from "zumek.a11", with what became of the reading in `report` as loadOldAreaDatabase
// tells it; empty on any failure.
OldAreaSet readOldAreaSet(ReadReport& report);

// Puts the kept areas into tag order; linear for areas that came in order.
void sortOldAreaSet(OldAreaSet& kept);

// Writes the sorted areas to `out` as the area database holds them: each new record, then its
// list in ascending address order without repeats. `afterBlock`, when given, is called once each
// block of about 1 MB has been handed to the stream. False at the first failed write. May throw
// std::bad_alloc.
bool writeConvertedAreas(const OldAreaSet& kept, std::FILE* out, const std::function<void()>& afterBlock = {});

// The sorted areas converted into an area list, each with its list as reading it in sorted mode
// gives. May throw std::bad_alloc.
AreaList areaListOf(const OldAreaSet& kept);

// How many links of the kept areas the conversion keeps: of each area's, those of distinct
// addresses.
std::uint64_t keptLinkCount(const OldAreaSet& kept);

// The positions, ascending, of the addresses of a list (20 bytes each, in file order) that reading
// it in sorted mode drops: of the addresses with the same four numbers, all but the first.
std::vector<std::size_t> droppedLinkPositions(std::span<const std::uint8_t> addresses);

}  // namespace zumgrade
