#include "downgrade/value_text.h"

#include <algorithm>

#include "address/address_text.h"

namespace zumgrade {
namespace {

constexpr char hexDigits[] = "0123456789abcdef";

void appendHex(std::string& out, std::uint8_t byte)
{
    out += hexDigits[byte >> 4];
    out += hexDigits[byte & 0xF];
}

void appendEscaped(std::string& out, std::span<const std::uint8_t> bytes)
{
    for (const std::uint8_t byte : bytes) {
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += static_cast<char>(byte);
        } else {
            out += "\\x";
            appendHex(out, byte);
        }
    }
}

std::span<const std::uint8_t> upToNul(std::span<const std::uint8_t> field)
{
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    return field.first(static_cast<std::size_t>(end - field.begin()));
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

std::string quotedText(std::span<const std::uint8_t> field)
{
    std::string out = "\"";
    appendEscaped(out, upToNul(field));
    out += '"';
    return out;
}

std::string escapedText(std::span<const std::uint8_t> field)
{
    std::string out;
    appendEscaped(out, upToNul(field));
    return out;
}

std::string hexText(std::span<const std::uint8_t> block)
{
    const auto last = std::find_if(block.rbegin(), block.rend(), [](std::uint8_t byte) { return byte != 0; });
    std::string out;
    for (auto byte = block.begin(); byte != last.base(); ++byte) {
        appendHex(out, *byte);
    }
    return out;
}

std::string addressText(const NetAddress& address)
{
    const std::string text = formatAddress(address, 1);
    std::string out;
    appendEscaped(out, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    return out;
}

}  // namespace zumgrade
