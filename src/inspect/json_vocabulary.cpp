/*
 * Builds the JSON values both outputs share. Text from a data file, formatted addresses and damage
 * reasons go through jsonCharacters, which makes them valid UTF-8. A damage object is a place
 * object with its reason added last, so the two keep the same keys in the same order.
 */
#include "inspect/json_vocabulary.h"

#include <algorithm>
#include <array>

#include "address/address_text.h"
#include "terminal/code_page_437.h"

namespace zumgrade {

std::string jsonCharacters(std::string_view bytes)
{
    std::string out;
    for (const char c : bytes) {
        // Where char is signed, a high byte is negative and would pass the test below as ASCII.
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            appendCodePage437AsUtf8(byte, out);
        }
    }
    return out;
}

std::string jsonText(std::span<const std::uint8_t> field)
{
    // A field without a NUL is taken whole, as find then returns its end.
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    return jsonCharacters(std::string_view(reinterpret_cast<const char*>(field.data()),
                                           static_cast<std::size_t>(end - field.begin())));
}

std::string addressJson(const NetAddress& address)
{
    std::array<char, addressTextSize> buffer{};
    formatAddress(buffer.data(), buffer.size(), address, 1);
    return jsonCharacters(buffer.data());
}

Json placeJson(std::string_view record, std::size_t number, std::uint64_t offset)
{
    Json place;
    place["record"] = record.empty() ? Json(nullptr) : Json(record);
    place["number"] = record.empty() ? Json(nullptr) : Json(number);
    place["offset"] = offset;
    return place;
}

Json damageJson(const DamageFound& found)
{
    Json damage = placeJson(found.record, found.number, found.offset);
    damage["reason"] = jsonCharacters(found.reason);
    return damage;
}

}  // namespace zumgrade
