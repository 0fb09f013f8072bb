/*
 * Formats field values as text: numbers and blocks are built here, while texts and addresses go to
 * the overloads that take a HighBytes choice, always with escaping.
 */
#include "downgrade/value_text.h"

#include <algorithm>

#include "format/text_quoting.h"

namespace zumgrade {
namespace {

constexpr char hexDigits[] = "0123456789abcdef";

void appendHex(std::string& out, std::uint8_t byte)
{
    out += hexDigits[byte >> 4];
    out += hexDigits[byte & 0xF];
}

}  // namespace

std::string numbersText(std::span<const std::int64_t> values)
{
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            out += ' ';
        }
        out += std::to_string(values[i]);
    }
    return out;
}

std::string quotedText(std::span<const std::uint8_t> field) { return quotedText(field, HighBytes::escaped); }

std::string escapedText(std::span<const std::uint8_t> field) { return escapedText(field, HighBytes::escaped); }

std::string hexText(std::span<const std::uint8_t> block)
{
    // base() of a reverse iterator is one past the element it refers to, so the inner zeros stay:
    // 0a 00 0b 00 gives "0a000b". When every byte is zero it equals begin() and the loop adds
    // nothing.
    const auto last = std::find_if(block.rbegin(), block.rend(), [](std::uint8_t byte) { return byte != 0; });
    std::string out;
    for (auto byte = block.begin(); byte != last.base(); ++byte) {
        appendHex(out, *byte);
    }
    return out;
}

std::string addressText(const NetAddress& address) { return addressText(address, HighBytes::escaped); }

}  // namespace zumgrade
