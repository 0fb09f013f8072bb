// The value of a lost field as the user reads it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "address/net_address.h"

namespace zumgrade {

// Numbers in decimal, separated by spaces.
std::string numbersText(std::span<const std::int64_t> values);

// A text up to its NUL, quoted; the quote, the backslash and every byte that is not printable
// ASCII are escaped (\" \\ \xNN).
std::string quotedText(std::span<const std::uint8_t> field);

// The same without the quotes, for a record's name such as an area's tag.
std::string escapedText(std::span<const std::uint8_t> field);

// A block as hexadecimal digits, two per byte, up to its last byte that is not zero ("" for a
// block of zeros).
std::string hexText(std::span<const std::uint8_t> block);

// An address in its text form with its domain, escaped as a text is.
std::string addressText(const NetAddress& address);

}  // namespace zumgrade
