// The flavour letters of mail: "C" crash, "D" direct, "H" hold. Only these three upper-case
// letters are known; any other byte, their lower-case forms included, maps to 0.
#pragma once

#include <cstdint>

namespace zumgrade {

// The bit of a stored message's attribute word for the flavour: crash 0x0002, direct 0x0400
// (bit 10), hold 0x0200.
std::uint16_t flavourToAttribute(char letter);

// The flavour as a mask bit: crash 4, direct 2, hold 1.
int flavourToMask(char letter);

}  // namespace zumgrade
