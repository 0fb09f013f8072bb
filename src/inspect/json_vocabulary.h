// The words of the JSON that zumdump and `zumgrade --check` write, one set for both, so that a
// script reads either alike:
//
//   a file's "kind":    "cfg", "are", "nod" (the values zumdump's --kind takes)
//   its "layout":       "1.10", "1.22P"
//   a place in a file:  "record" (the record's kind: "configuration", "item", "area", "node"),
//                       "number" (of that record in the file, from 1) and "offset" (a byte offset);
//                       "record" and "number" are null for bytes that belong to no record
//   damage:             a place and its "reason"
//   an address:         its text form, "zone:net/node.point@domain"
//   a tag, any text:    a string of its bytes up to the NUL, those from 0x80 on taken as code page 437
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "address/net_address.h"
#include "format/dump_sink.h"

namespace zumgrade {

using Json = nlohmann::ordered_json;

// The text of a NUL-terminated field as a JSON string value.
std::string jsonText(std::span<const std::uint8_t> field);
// Bytes as a JSON string value, those from 0x80 on taken as code page 437.
std::string jsonCharacters(std::string_view bytes);

std::string addressJson(const NetAddress& address);

// {"record": RECORD, "number": NUMBER, "offset": OFFSET}; an empty `record` gives nulls.
Json placeJson(std::string_view record, std::size_t number, std::uint64_t offset);

// The place of the damage and its "reason".
Json damageJson(const DamageFound& found);

}  // namespace zumgrade
