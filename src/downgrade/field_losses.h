// The fields in which two images of one record differ, named as the record's forEachField names
// them, each with the value of the first image as text.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "address/net_address.h"
#include "downgrade/value_text.h"
#include "platform/little_endian.h"
#include "platform/record_fields.h"

namespace zumgrade {

// Walks the fields of `current` with forEachField and calls lost(name, value) for each field whose
// bytes differ in `upgraded`, an image of the same type (for a text: whose text differs); `value`
// is the current field's. Nested
// records are named "slots[3].slotWord". Link slots carry nothing and are never compared, nor is
// a text that lies inside the field that follows it (that field is).
template <typename Lost>
class FieldComparer {
public:
    FieldComparer(const void* current, const void* upgraded, std::string prefix, Lost& lost)
        : current_(static_cast<const std::uint8_t*>(current)),
          upgraded_(static_cast<const std::uint8_t*>(upgraded)),
          prefix_(std::move(prefix)),
          lost_(lost)
    {
    }

    template <std::size_t N>
    void operator()(std::string_view name, FieldKind kind, const Bytes<N>& field)
    {
        if (kind == FieldKind::link || !differs(field)) {
            return;
        }
        if (kind == FieldKind::text) {
            // A text is what stands before its terminator; the bytes behind it carry nothing,
            // and a text that comes back is not lost whatever they hold.
            if (!sameText(field)) {
                lost_(named(name), quotedText(field));
            }
        } else if (kind == FieldKind::bytes) {
            lost_(named(name), hexText(field));
        } else {
            std::array<std::int64_t, N> values{};
            std::copy(field.begin(), field.end(), values.begin());
            lost_(named(name), numbersText(values));
        }
    }

    void operator()(std::string_view, FieldKind, const TextInside&) {}

    template <typename T>
    void operator()(std::string_view name, FieldKind, const LittleEndian<T>& value)
    {
        if (differs(value)) {
            const std::array<std::int64_t, 1> values{value.value()};
            lost_(named(name), numbersText(values));
        }
    }

    template <typename T, std::size_t N>
    void operator()(std::string_view name, FieldKind, const LittleEndian<T> (&array)[N])
    {
        if (differs(array)) {
            std::array<std::int64_t, N> values{};
            std::transform(array, array + N, values.begin(), [](const LittleEndian<T>& v) { return v.value(); });
            lost_(named(name), numbersText(values));
        }
    }

    void operator()(std::string_view name, FieldKind, const NetAddress& address)
    {
        if (differs(address)) {
            lost_(named(name), addressText(address));
        }
    }

    template <typename Record, std::size_t N>
    void operator()(std::string_view name, FieldKind, const Record (&records)[N])
    {
        for (std::size_t i = 0; i < N; ++i) {
            if (differs(records[i])) {
                FieldComparer nested(&records[i], upgraded_ + offsetOf(records[i]),
                                     named(name) + '[' + std::to_string(i) + "].", lost_);
                forEachField(records[i], nested);
            }
        }
    }

private:
    // Where a field of the current image lies in it; the upgraded image has it at the same place.
    template <typename Field>
    std::size_t offsetOf(const Field& field) const
    {
        return static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(&field) - current_);
    }

    template <typename Field>
    bool differs(const Field& field) const
    {
        return std::memcmp(&field, upgraded_ + offsetOf(field), sizeof field) != 0;
    }

    template <std::size_t N>
    bool sameText(const Bytes<N>& field) const
    {
        const std::uint8_t* back = upgraded_ + offsetOf(field);
        const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
        const auto length = static_cast<std::size_t>(end - field.begin());
        // The text that came back ends where this one does: at its terminator, or the field's end.
        return std::equal(field.begin(), end, back) && (length == N || back[length] == 0);
    }

    std::string named(std::string_view name) const { return prefix_ + std::string(name); }

    const std::uint8_t* current_;
    const std::uint8_t* upgraded_;
    std::string prefix_;
    Lost& lost_;
};

// Calls lost(name, value) for every field of `current` that `upgraded` does not give back (a
// number or block byte for byte, a text up to its terminator), in file order. Only for images
// that differ: the walk costs more than the comparison of their bytes.
template <typename Image, typename Lost>
void forEachLostField(const Image& current, const Image& upgraded, Lost&& lost)
{
    FieldComparer<std::remove_reference_t<Lost>> comparer(&current, &upgraded, {}, lost);
    forEachField(current, comparer);
}

// True when the two images differ in any byte.
template <typename Image>
bool imagesDiffer(const Image& a, const Image& b)
{
    return std::memcmp(&a, &b, sizeof(Image)) != 0;
}

}  // namespace zumgrade
