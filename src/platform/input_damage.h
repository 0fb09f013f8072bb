// What a reader found wrong with a data file that it still converted by the layout's rules: the
// run goes on, and tells the user on standard error.
#pragma once

#include <cstdint>

namespace zumgrade {

struct InputDamage {
    bool fixedPartCutShort = false;     // a configuration shorter than its fixed part
    std::uint64_t recordsCutShort = 0;  // records converted although the file cut them short
    bool listCutShort = false;          // an address list or item chain that the file cut short
    std::uint64_t trailingBytes = 0;    // bytes at the end that make no record and were dropped

    bool any() const { return fixedPartCutShort || recordsCutShort != 0 || listCutShort || trailingBytes != 0; }
};

// Where a streamed reader of records met its damage, for a report that names the place: such a
// reader meets at most one, the end of the file inside a record or inside a list.
struct DamagePlace {
    std::uint64_t offset = 0;  // where the piece of a record, or of a list entry, starts
    std::uint64_t number = 0;  // of the record cut short (or that the piece would have been), from 1
    std::uint64_t bytes = 0;   // of the piece; 0 for a list that lacks only its end marker
};

}  // namespace zumgrade
