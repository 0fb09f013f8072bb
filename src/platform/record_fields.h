// The fields of a record image, named and in file order, for code that walks a record field by
// field (the inspector).
//
// Each record definition offers forEachField(image, visit), which calls
// visit(name, kind, field) once per field in file order, `field` being the member itself, so that
// names, widths and offsets all come from the definition. Together the fields cover every byte of
// the image exactly once; a field marked `inside` lies within the field that follows it and is
// not counted.
#pragma once

#include <cstdint>
#include <span>

namespace zumgrade {

enum class FieldKind {
    text,     // NUL-terminated text in a fixed width; the bytes behind the NUL carry nothing
    numbers,  // one integer or an array of them: single bytes unsigned, 16/32-bit values signed
    address,  // a NetAddress
    bytes,    // a block carried byte for byte and never interpreted
    link,     // a slot where a memory pointer once was stored; it carries nothing
    records,  // an array of nested records, each with its own forEachField
};

// A named text that lies at the start of, or inside, the field that follows it.
struct TextInside {
    std::span<const std::uint8_t> bytes;
};

}  // namespace zumgrade
