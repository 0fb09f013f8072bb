// Hands the fields of a record image to a FieldSink, in the order and with the names that the
// record's forEachField gives them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "address/net_address.h"
#include "format/dump_sink.h"
#include "platform/little_endian.h"
#include "platform/record_fields.h"

namespace zumgrade {

// Which overload runs is settled at compile time by the field's C++ type. The FieldKind argument
// matters just for raw byte arrays, where one type may stand for text, bytes or numbers. The sink
// is held by reference, so it must outlive the emitter.
class FieldEmitter {
public:
    explicit FieldEmitter(FieldSink& sink) : sink_(sink) {}

    template <std::size_t N>
    void operator()(std::string_view name, FieldKind kind, const Bytes<N>& field)
    {
        switch (kind) {
        case FieldKind::text: sink_.text(name, field); break;
        case FieldKind::bytes: sink_.bytes(name, field); break;
        case FieldKind::numbers: {
            // Widens each byte to a number of its own. The last argument is false for a single
            // byte and true for more, so Bytes<1> is passed like a scalar and Bytes<4> as four
            // values.
            std::array<std::int64_t, N> values{};
            std::copy(field.begin(), field.end(), values.begin());
            sink_.numbers(name, values, N > 1);
            break;
        }
        default: break;  // a link slot carries nothing
        }
    }

    void operator()(std::string_view name, FieldKind, const TextInside& text) { sink_.text(name, text.bytes); }

    template <typename T>
    void operator()(std::string_view name, FieldKind, const LittleEndian<T>& value)
    {
        const std::array<std::int64_t, 1> values{value.value()};
        sink_.numbers(name, values, false);
    }

    template <typename T, std::size_t N>
    void operator()(std::string_view name, FieldKind, const LittleEndian<T> (&array)[N])
    {
        std::array<std::int64_t, N> values{};
        std::transform(array, array + N, values.begin(), [](const LittleEndian<T>& v) { return v.value(); });
        // An array stays an array here even when N is 1, unlike the byte case above.
        sink_.numbers(name, values, true);
    }

    void operator()(std::string_view name, FieldKind, const NetAddress& address) { sink_.address(name, address); }

    // Recurses with this same emitter, so nested records may themselves hold arrays of records.
    // Each element sits between its own beginGroup and endGroup, with indexes from 0. An array of
    // LittleEndian matches the more specialised overload above instead.
    template <typename Record, std::size_t N>
    void operator()(std::string_view name, FieldKind, const Record (&records)[N])
    {
        for (std::size_t i = 0; i < N; ++i) {
            sink_.beginGroup(name, i);
            forEachField(records[i], *this);
            sink_.endGroup();
        }
    }

private:
    FieldSink& sink_;
};

// Opens and closes no record: the caller brackets this call with beginRecord and endRecord.
template <typename Image>
void emitFields(const Image& image, FieldSink& sink)
{
    FieldEmitter emitter(sink);
    forEachField(image, emitter);
}

}  // namespace zumgrade
