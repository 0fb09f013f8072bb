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

}  // namespace zumgrade
