/*
 * Makes stored text printable by escaping it byte by byte. The public functions differ in what
 * they feed to appendEscaped: a field up to its NUL, or the whole of a formatted address. The
 * caller's HighBytes choice is handed through unchanged.
 */
#include "format/text_quoting.h"

#include <algorithm>

#include "address/address_text.h"
#include "terminal/code_page_437.h"

namespace zumgrade {
namespace {

constexpr char hexDigits[] = "0123456789abcdef";

// Appends to `out` without clearing it. The bytes 41 22 0A come out as A\"\x0a. 0x7F is escaped in
// both modes.
void appendEscaped(std::string& out, std::span<const std::uint8_t> bytes, HighBytes high)
{
    for (const std::uint8_t byte : bytes) {
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += static_cast<char>(byte);
        } else if (byte >= 0x80 && high == HighBytes::codePage437) {
            appendCodePage437AsUtf8(byte, out);
        } else {
            out += "\\x";
            // Two digits are written even for small values, so a digit that follows in the text
            // cannot be mistaken for part of the escape.
            out += hexDigits[byte >> 4];
            out += hexDigits[byte & 0xF];
        }
    }
}

// Returns a view into `field`, not a copy.
std::span<const std::uint8_t> upToNul(std::span<const std::uint8_t> field)
{
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    return field.first(static_cast<std::size_t>(end - field.begin()));
}

}  // namespace

std::string escapedText(std::span<const std::uint8_t> field, HighBytes high)
{
    std::string out;
    appendEscaped(out, upToNul(field), high);
    return out;
}

std::string quotedText(std::span<const std::uint8_t> field, HighBytes high)
{
    return '"' + escapedText(field, high) + '"';
}

std::string addressText(const NetAddress& address, HighBytes high)
{
    const std::string text = formatAddress(address, 1);
    std::string out;
    appendEscaped(out, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), high);
    return out;
}

}  // namespace zumgrade
